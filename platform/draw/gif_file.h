// Decodes the first image of a GIF file into ARGB pixels, with hard limits on size.
#pragma once

#include "platform/draw/canvas.h"

#include <optional>

constexpr int kMaxPictureSide = 4096;

// Null when the file is missing, unreadable, not a GIF, corrupt, or larger than
// kMaxPictureSide in either direction. The transparent colour becomes alpha 0.
std::optional<Canvas> loadGifFile(const char* path);
