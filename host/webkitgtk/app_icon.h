// The app's icon, compiled into the program so windows have it wherever the
// program runs from (the build tree included), not only once installed.
#pragma once

namespace tessaryn::host {

// Sets the icon every window of the app takes by default.
void setDefaultWindowIcon();

}  // namespace tessaryn::host
