/*
 * A button that stays hidden until its owner shows it and on a click opens a modal box with the
 * text its callback words at that moment. The text does not change while the box is open.
 */
#include "DetailsButton.h"

#include "WindowWords.h"

#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <utility>

namespace {
// The details box's first size.
constexpr int DetailsWidthPx = 560;
constexpr int DetailsHeightPx = 320;
} // namespace

DetailsButton::DetailsButton(std::function<QString()> details, QWidget* owner)
    : QPushButton(WindowWords::tr("Details"), owner), text(std::move(details)), window(owner)
{
    setObjectName(QStringLiteral("pushButtonDownloadDetails"));
    hide();
    connect(this, &QPushButton::clicked, this, &DetailsButton::showDetails);
}

void DetailsButton::showDetails()
{
    QDialog box(window);
    box.setObjectName(QStringLiteral("downloadDetails"));
    box.setWindowTitle(WindowWords::tr("Details"));
    auto* layout = new QVBoxLayout(&box);
    // The member text hides the button's own text() here, so this calls the callback; setText()
    // still sets the caption.
    auto* list = new QPlainTextEdit(text(), &box);
    list->setReadOnly(true);
    list->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &box);
    // ActionRole keeps the box open after a copy; Close has the reject role and ends exec()
    // through rejected.
    QPushButton* copy = buttons->addButton(WindowWords::tr("Copy"), QDialogButtonBox::ActionRole);
    connect(copy, &QPushButton::clicked, &box,
            [list] { QGuiApplication::clipboard()->setText(list->toPlainText()); });
    connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
    layout->addWidget(buttons);
    box.resize(DetailsWidthPx, DetailsHeightPx);
    // Blocks in its own event loop; the box and its child widgets go when the function returns.
    box.exec();
}

void DetailsButton::retranslate()
{
    setText(WindowWords::tr("Details"));
}
