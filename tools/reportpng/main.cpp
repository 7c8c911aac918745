// kelpy-reportpng PAGE.html OUT.png [WIDTH]: draws the page as Qt's rich
// text draws it, WIDTH pixels wide (default 1000), on a white ground, and
// writes it as a PNG. Qt's rich text reads the page's own style sheet in
// part (colours, borders, padding), which is enough for a picture of it.

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextDocument>

#include <cmath>
#include <cstdio>

namespace {

constexpr int DefaultWidth = 1000;
constexpr int MinWidth = 200;
constexpr int MaxWidth = 4000;
constexpr int MaxHeight = 20000;

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3 || args.size() > 4) {
        std::fprintf(stderr, "usage: kelpy-reportpng PAGE.html OUT.png [WIDTH]\n");
        return 2;
    }
    int width = DefaultWidth;
    if (args.size() == 4) {
        bool ok = false;
        width = args.at(3).toInt(&ok);
        if (!ok || width < MinWidth || width > MaxWidth) {
            std::fprintf(stderr, "kelpy-reportpng: WIDTH is %d to %d pixels\n", MinWidth, MaxWidth);
            return 2;
        }
    }
    QFile page(args.at(1));
    if (!page.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "kelpy-reportpng: %s: %s\n", qPrintable(args.at(1)),
                     qPrintable(page.errorString()));
        return 1;
    }
    QTextDocument document;
    document.setHtml(QString::fromUtf8(page.readAll()));
    document.setTextWidth(width);
    const int height = std::min(MaxHeight, int(std::ceil(document.size().height())));
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        document.drawContents(&painter);
    }
    if (!image.save(args.at(2), "PNG")) {
        std::fprintf(stderr, "kelpy-reportpng: %s cannot be written\n", qPrintable(args.at(2)));
        return 1;
    }
    std::printf("wrote %s (%d x %d)\n", qPrintable(args.at(2)), width, height);
    return 0;
}
