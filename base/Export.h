#pragma once

// What the shared libraries export: everything else in them stays hidden.
// LINKOR_EXPORT marks the non-visual library's public classes and functions,
// LINKOR_WIDGETS_EXPORT the windows library's. A static build (LINKOR_STATIC)
// exports nothing.
#if defined(LINKOR_STATIC)
#define LINKOR_EXPORT
#define LINKOR_WIDGETS_EXPORT
#elif defined(_WIN32)
#if defined(LINKOR_BUILDING_LINKOR)
#define LINKOR_EXPORT __declspec(dllexport)
#else
#define LINKOR_EXPORT __declspec(dllimport)
#endif
#if defined(LINKOR_BUILDING_WIDGETS)
#define LINKOR_WIDGETS_EXPORT __declspec(dllexport)
#else
#define LINKOR_WIDGETS_EXPORT __declspec(dllimport)
#endif
#else
#define LINKOR_EXPORT __attribute__((visibility("default")))
#define LINKOR_WIDGETS_EXPORT __attribute__((visibility("default")))
#endif
