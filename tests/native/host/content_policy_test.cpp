/*
 * Checks the two steps that make a document's content policy: inlineHashes finds the inline
 * scripts and styles and hashes them, and contentSecurityPolicy writes those hashes into the
 * directives.
 */
#include "content_policy.h"

#include <gtest/gtest.h>

using tessaryn::host::contentSecurityPolicy;
using tessaryn::host::inlineHashes;

TEST(ContentPolicy, HashesEveryInlineScriptAndStyleOfTheDocument) {
  const auto hashes = inlineHashes(
      "<!doctype html><html><head><style>p{}</style><link rel=stylesheet href=x.css></head><body>"
      "<script>alert(1)</script><SCRIPT type=\"module\">\nx</SCRIPT>"
      "<script src=\"a.js\"></script><script\tsrc = b.js></script>"  // not inline
      "<scripts>not an element</scripts><p data-script=\"<script>\">text</p></body></html>");
  // Two hashes for five tags that look like scripts: those with src are left out, as are <scripts>
  // and the tag inside an attribute. Upper case and other attributes do not hide an inline script.
  EXPECT_EQ(hashes.scripts, (std::vector<std::string>{"'sha256-bhHHL3z2vDgxUt0W3dWQOrprscmda2Y5pLsLg4GF+pI='",
                                                      "'sha256-u+VtfC0PH3Jx62+CmABZigocWlTwnLScR2B+BpivfW8='"}));
  EXPECT_EQ(hashes.styles, (std::vector<std::string>{"'sha256-gG2yISYereRMiG2lMXrbiUgi0Ubw9p7QCeWcroOvy9Y='"}));
}

TEST(ContentPolicy, LetsInOnlyTheAppSchemeDataAndBlobAndTheDocumentsOwnCode) {
  // The first list goes to script-src, the second to style-src-elem. Without an explicit 'none'
  // for an empty list, a missing directive would fall back to default-src, which admits data: and
  // blob:.
  const std::string policy = contentSecurityPolicy({{"'sha256-A'"}, {"'sha256-B'", "'sha256-C'"}});
  EXPECT_EQ(policy,
            "default-src tessaryn: data: blob:; script-src 'sha256-A'; style-src-elem 'sha256-B' 'sha256-C'; "
            "style-src-attr 'unsafe-inline'; object-src 'none'; base-uri 'none'; form-action 'none'; worker-src blob:");
  // A document without inline code runs none.
  EXPECT_NE(contentSecurityPolicy({}).find("script-src 'none'; style-src-elem 'none'"), std::string::npos);
}
