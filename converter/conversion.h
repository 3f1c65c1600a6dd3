// The conversion driver: one BMP or GIF file in, one JPEG file out, with
// libjpeg's default settings for RGB input.
#pragma once

#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

#include "converter/image_source.h"

constexpr int32_t kConvertOk = 243;
constexpr int32_t kConvertFailed = 1;

// libjpeg's default quality, which convertJPEG always uses.
constexpr int kDefaultQuality = 75;

// Opens both files, converts and closes both files on every path; the JPEG
// file replaces outputName only when it is complete, and a failure leaves
// outputName as it was, with errno telling why. Keeps no state between
// calls, so calls on several threads are independent. A null name of either
// file fails before anything is opened.
//
// quality (1 to 100) scales the quantisation tables as jpeg_set_quality
// does, limited to baseline values; at kDefaultQuality nothing is changed
// from libjpeg's defaults, so the file is byte for byte what it always was.
// A quality outside 1 to 100 fails with EINVAL before anything is opened.
int32_t runConversion(const char* inputName, const char* outputName, int quality = kDefaultQuality);

// Reads the first byte to choose the reader, then pushes it back.
ImageSource* selectImageSource(j_compress_ptr cinfo, FILE* inputFile);

ImageSource* createBmpReader(j_compress_ptr cinfo);
ImageSource* createGifReader(j_compress_ptr cinfo);
