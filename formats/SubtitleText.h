// The charset of a subtitle file and its conversion to UTF-8. Subtitle files
// come from anywhere: UTF-8 with or without a byte order mark, UTF-16 with
// one, or the ANSI code page of whoever wrote them, which the file never
// names; the user's "Subtitles.Charset" (a Windows charset number) stands in
// for that. Nothing here reads files or parses subtitles.
#pragma once

#include <string>
#include <string_view>

// The iconv name of a Windows charset number (204 Cyrillic gives
// "WINDOWS-1251", 128 "CP932", ...); numbers it does not know give
// "WINDOWS-1252", the Western code page.
std::string WindowsCharsetName(int WindowsCharset);

// The charset of a subtitle file's bytes: "UTF-8" when they start with a
// UTF-8 byte order mark or are valid UTF-8 as a whole (pure ASCII included);
// "UTF-16LE"/"UTF-16BE" after a UTF-16 byte order mark; otherwise the code
// page of WindowsCharset.
std::string SubtitleCharsetFor(std::string_view Bytes, int WindowsCharset);

// The bytes as UTF-8 in the charset SubtitleCharsetFor decides, the byte
// order mark dropped. Sequences the charset cannot decode become U+FFFD, so
// the result is always valid UTF-8; never throws.
std::string SubtitleBytesToUtf8(std::string_view Bytes, int WindowsCharset);

// Bytes in a named charset as UTF-8, as above (a BOM of that charset is
// kept). A charset iconv does not know gives ASCII with every other byte
// as U+FFFD.
std::string ConvertToUtf8(std::string_view Bytes, const std::string& Charset);
