#pragma once

#include <string>
#include <string_view>

// The Windows code pages the dialer's texts are typed in: a text is bytes,
// and the code page says which character each byte above 127 is.
enum class CodePage { Windows1250, Windows1252 };

// The code page of a language, by the locale name that starts with its ISO
// 639 code ("sk_SK.UTF-8", "cs", "pl_PL@euro"): 1250 for Slovak, Czech,
// Polish, Hungarian, Slovenian, Croatian and Romanian, 1252 for every other.
CodePage codePageOfLanguage(std::string_view locale);

// The code page of the user's language, as the locale of messages names it
// (LC_ALL, LC_MESSAGES, then LANG: the first one set).
CodePage userCodePage();

// Text bytes in UTF-8 as a person is shown them: each byte above 127 read in
// `page`, the control characters escaped ("\r", "\n", "\x01"), and so is a
// byte the code page leaves unassigned ("\x81"), which would show as nothing.
std::string shownText(std::string_view bytes, CodePage page);
