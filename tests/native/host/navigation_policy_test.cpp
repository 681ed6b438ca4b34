/*
 * Runs a table of navigation requests through judgeNavigation, always with the same interface
 * document, and compares the verdicts. A request is judged by its address together with its flags,
 * so the same address can appear with different answers.
 */
#include "navigation_policy.h"

#include <gtest/gtest.h>

using tessaryn::host::judgeNavigation;
using tessaryn::host::NavigationRequest;
using tessaryn::host::NavigationVerdict;

// Before the document is loaded only its exact address passes; afterwards only that address with a
// fragment does, and not on a reload or history move. A query makes it another page. Web addresses
// go outside only with a user gesture, whether or not a new window is asked for, and "HTTP" counts
// as "http".
TEST(NavigationPolicy, OnlyTheInterfaceDocumentOnceAndItsAnchorsAfterwards) {
  constexpr const char* kDoc = "tessaryn://app/index.html";
  const auto Allow = NavigationVerdict::Allow, Outside = NavigationVerdict::OpenOutside,
             Refuse = NavigationVerdict::Refuse;
  // The flags in a row are, in order, newWindow, userGesture, reloadOrHistory and documentLoaded.
  const struct {
    NavigationRequest request;
    NavigationVerdict verdict;
  } cases[] = {
      {{kDoc, false, false, false, false}, Allow},                           // start-up
      {{"tessaryn://app/index.html#fin", false, false, false, true}, Allow},  // an anchor of the page
      {{kDoc, false, true, false, true}, Refuse},                            // loading it again
      {{"tessaryn://app/index.html#fin", false, false, true, true}, Refuse},  // reload, back, forward
      {{"tessaryn://app/autre.html", false, false, false, true}, Refuse},
      {{"tessaryn://app/index.html?x=1", false, false, false, true}, Refuse},
      {{"tessaryn://app/autre.html", false, false, false, false}, Refuse},  // not even first
      {{"about:blank", false, true, false, true}, Refuse},
      {{"about:srcdoc", false, false, false, true}, Refuse},
      {{"data:text/html,x", false, true, false, true}, Refuse},
      {{"file:///etc/passwd", false, true, false, true}, Refuse},
      {{"https://example.org/", false, true, false, true}, Outside},  // the author's click: the browser
      {{"HTTP://example.org/", true, true, false, true}, Outside},
      {{"https://example.org/", false, false, false, true}, Refuse},  // a script on its own
      {{"https://example.org/", true, false, false, true}, Refuse},
      {{"mailto:a@example.org", true, true, false, true}, Refuse},     // the link opener's business
      {{kDoc, true, true, false, true}, Refuse},                       // a second window
      {{"", false, true, false, true}, Refuse},
  };
  for (const auto& c : cases)
    EXPECT_EQ(judgeNavigation(c.request, kDoc), c.verdict)
        << c.request.uri << " newWindow=" << c.request.newWindow << " gesture=" << c.request.userGesture
        << " reload=" << c.request.reloadOrHistory << " loaded=" << c.request.documentLoaded;
}
