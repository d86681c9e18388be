#pragma once
// The product's fixed names, defined once. Everything that shows, sends or
// builds a file name from one of them uses these.

namespace brand {

// The application's name: window title, exported log files, installers.
inline constexpr const char *kAppName = "Dravik";
// The proxy core executable beside the application's executable.
inline constexpr const char *kCoreName = "dravikCore";
// The privileged helper service executable.
inline constexpr const char *kHelperServiceName = "DravikHelperService";
// The product word that ends the browser-style User-Agent.
inline constexpr const char *kBrowserProduct = "Quillomar";
// The application name the subscription User-Agent begins with.
inline constexpr const char *kSubscriptionAppName = "Vessimor";
// The client token subscription servers recognise, and the platform token.
inline constexpr const char *kSubscriptionClientToken = "clash-verge";
inline constexpr const char *kPlatformToken = "Platform/macos";

} // namespace brand
