// The output pipeline: the one stage that, byte by byte, feeds the scanners
// of what the door writes (the AVATAR frame, the code scan with its
// information codes, the local renderer's ANSI frame) and calls the acting
// function of the module each step belongs to. The modules keep their
// actions; the pipeline keeps their records (term/pipeline.cpp) and decides,
// per byte, what is fed where.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorn {

// The AVATAR layer: takes one byte; appends to `out` the 0, 1 or 2 bytes to
// pass on, and performs a command the byte completes.
void AvatarLayer(std::uint8_t b, std::string& out);

// The code interpreter: takes one character; appends the text to pass on to
// `out`, and acts on a code, a control character or an information code.
void InterpretChar(std::uint8_t ch, std::string& out);

// The local renderer: shows one character on the local console, acting on
// ANSI sequences.
void RenderChar(std::uint8_t ch);
// Shows n characters, as n calls of RenderChar would: the text between two
// sequences goes to the console in one piece.
void RenderText(const std::uint8_t* text, std::size_t n);

// Sends text at once to the caller's line and shows it on the local screen,
// as the pipeline does with what its code interpreter passes on: nothing in
// it is read as a code or an AVATAR command.
void PassOn(std::string_view text);

// One byte through the stages one by one; `passed` and `text` are scratch
// strings the caller keeps, so that the per-byte path does not allocate.
void ProcessByte(std::uint8_t b, std::string& passed, std::string& text);

// True while a run of bytes that reach the renderer as they are may skip the
// AVATAR layer and the code interpreter: neither has anything open.
bool PipelinePassesPlainText();

// Output skipped after a stop never brings the rest of a code, a gathering
// or an AVATAR command that was open when the stop came: what was gathered
// of it is dropped, or the output after the stop would be taken as its rest
// (eaten into a display file name or a command in text, or made into a
// colour or cursor command). An ANSI sequence stays open: the caller's
// terminal has its start too, and the local screen goes on as that does.
void DropOpenCodes();

}  // namespace vorn
