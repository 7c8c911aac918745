/*
 * Writes whole UTF-8 lines to the standard streams, first erasing any progress line so that its
 * remains do not mix with them.
 */
#include "OffloadOutput.h"

#include <QByteArray>
#include <QJsonDocument>

OffloadOutput::OffloadOutput(bool json) : asJson(json) {}

void OffloadOutput::writeLine(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    // Indented JSON already ends with a newline, so a document gets no blank line after it.
    if (!text.endsWith(QLatin1Char('\n'))) {
        std::fputc('\n', stream);
    }
    // Stdout to a pipe is block-buffered; without this a reader would get lines late.
    std::fflush(stream);
}

void OffloadOutput::out(const QString& text)
{
    if (asJson) {
        return;
    }
    line.clear();
    writeLine(stdout, text);
}

void OffloadOutput::err(const QString& text)
{
    line.clear();
    writeLine(stderr, text);
}

void OffloadOutput::progress(const QString& text)
{
    line.show(text);
}

void OffloadOutput::clearProgress()
{
    line.clear();
}

void OffloadOutput::document(const QJsonObject& document)
{
    line.clear();
    writeLine(stdout, QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Indented)));
}
