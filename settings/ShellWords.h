#pragma once

#include <QString>
#include <QStringList>

// A command line split into its program and arguments as a POSIX shell
// splits it, for a program started without a shell: blanks part the words;
// '…' keeps everything inside; "…" keeps everything but \ before $ ` " \ or a
// line break; a \ outside quotes keeps the character after it; a word that
// starts with an unquoted ~/ starts in the home folder. What only a shell
// would act on (| & ; < > ( ) $ ` outside quotes, $ ` inside "…") is refused
// rather than handed to the program as an argument it was never meant to be.
namespace ShellWords {

// The words of text; false (words emptied) when a quote is left open, the
// text ends in a lone \, or it holds one of a shell's operators outside
// quotes (or $ ` unescaped inside "…"). A text of blanks alone has no words.
bool split(const QString& text, QStringList& words);
// Whether text splits.
bool splits(const QString& text);

} // namespace ShellWords
