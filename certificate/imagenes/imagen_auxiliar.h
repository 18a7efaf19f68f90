#pragma once
// The fixed picture's pixels, written at build time from publicidad_auxiliar.png.
#include <cstdint>

extern const int kImagenAuxiliarAncho;
extern const int kImagenAuxiliarAlto;
extern const uint32_t kImagenAuxiliarPixeles[];  // Format_RGB32, one row after the other
