/*
 * Turns each line of the fault table into a name and an outcome, skipping blank lines and those
 * that start with '#'.
 */
#include "CameraFaults.h"

#include <QFile>
#include <QtGlobal>

namespace CameraFaults {

QList<Fault> all()
{
    const QString path =
        qEnvironmentVariable("KELPY_SOURCE_DIR") + "/tools/benchsim/camera_faults.txt";
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("cannot read %s", qPrintable(path));
        return {};
    }
    QList<Fault> faults;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().simplified();
        if (line.isEmpty() || line.startsWith('#')) {
            continue;
        }
        const QList<QByteArray> words = line.split(' ');
        // value() gives an empty outcome for a line of one word, which then ends in the last
        // branch instead of reading past the list.
        const QByteArray outcome = words.value(1);
        if (outcome == "whole") {
            faults << Fault{words.at(0), Whole};
        } else if (outcome == "refused") {
            faults << Fault{words.at(0), Refused};
        } else if (outcome == "broken") {
            faults << Fault{words.at(0), Broken};
        } else {
            qWarning("%s: no outcome in \"%s\"", qPrintable(path), line.constData());
            // One bad line drops the modes already read, so no test runs on part of the table.
            return {};
        }
    }
    return faults;
}

} // namespace CameraFaults
