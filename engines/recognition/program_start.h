#pragma once
// What the recognising programs (ocrtxt.exe, ocrdoc.exe) do before their work: choose the engine
// from the environment and keep Tesseract's OpenMP to one thread.

#include <optional>

#include "recognition/recognition.h"

namespace recognition {

// KALPORA_OCR_ENGINE: "automatic" (also when unset or empty), "tesseract" or "ppocr"; empty for
// any other text.
std::optional<Engine> engine_from_environment();

// Tesseract parallelises inside a page with OpenMP, which costs more than it gains when pages
// already run in parallel. OpenMP reads its limit once, when the library loads, so the program
// sets OMP_THREAD_LIMIT and starts itself again with `argv` (same process id); when it cannot,
// it carries on with OpenMP's own threading.
void limit_openmp_threads(char** argv);

} // namespace recognition
