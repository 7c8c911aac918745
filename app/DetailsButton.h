#pragma once

#include <QPushButton>
#include <QString>

#include <functional>

// "Details" beside a batch's summary: the list of its files with their
// outcomes in a box that can be read whole and copied.
class DetailsButton : public QPushButton
{
    Q_OBJECT

public:
    // text words the list anew each time the box opens; window is the box's
    // parent.
    DetailsButton(std::function<QString()> text, QWidget* window);

    void showDetails();
    void retranslate();

private:
    std::function<QString()> text;
    QWidget* window;
};
