// Compiled-in configuration of the program: nothing here is read at run time.
#pragma once

namespace tessaryn::config {

inline constexpr const char* kProductName = "Tessaryn";
inline constexpr const char* kVersion = TESSARYN_VERSION;  // the project's version, from CMake
inline constexpr const char* kIdentifier = "org.tessaryn.Tessaryn";
inline constexpr const char* kDescription = "Tessaryn — l'atelier d'écriture par cartouches (version locale)";

inline constexpr const char* kWindowLabel = "main";
inline constexpr const char* kWindowTitle = "Tessaryn";
inline constexpr int kWindowWidth = 1280;
inline constexpr int kWindowHeight = 820;
inline constexpr int kWindowMinWidth = 960;
inline constexpr int kWindowMinHeight = 640;

// The interface's own origin: every request under it is answered by the asset store.
inline constexpr const char* kScheme = "tessaryn";
inline constexpr const char* kStartUri = "tessaryn://app/index.html";

}  // namespace tessaryn::config
