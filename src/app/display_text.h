// How the names of files and web pages are shown to people: on a terminal a
// name may not move the cursor, change colours or set the window title, and
// a password typed into a web address is nobody's business but the user's.
#pragma once

#include <string>
#include <string_view>

namespace mailsift {

// The length (2 to 4) of the valid multi-byte UTF-8 sequence at the start
// of `text`, or 0 when none starts there: an empty text, an ASCII byte, a
// stray continuation byte, a cut sequence, overlong forms, surrogates and
// values past U+10FFFF. Pure; thread-safe.
[[nodiscard]] std::size_t utf8Length(std::string_view text) noexcept;

// `text` with every byte that is not printable UTF-8 written as an escape:
// line feed, carriage return and tab as \n, \r and \t, the other control
// characters (0x00 to 0x1F, 0x7F) and each byte of invalid UTF-8 as \xHH,
// and the control characters U+0080 to U+009F as \u0080 to \u009f. Every
// other character, backslashes included, stays as it is. Pure; thread-safe.
[[nodiscard]] std::string escapeControls(std::string_view text);

// `text` with the password of every web address in it left out:
// "http://user:secret@host/" becomes "http://user@host/". An address is
// whatever follows a "://"; its user part ends at the last "@" before the
// first "/", "?", "#" or blank. Nothing else changes. Pure; thread-safe.
[[nodiscard]] std::string hidePasswords(std::string_view text);

// A path or URL as shown to people: hidePasswords, then escapeControls.
[[nodiscard]] std::string displayName(std::string_view pathOrUrl);

}  // namespace mailsift
