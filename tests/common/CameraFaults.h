#pragma once

#include <QByteArray>
#include <QList>

// The bench camera's fault modes, read at run time from the table the
// simulator reads too (tools/benchsim/camera_faults.txt under
// KELPY_SOURCE_DIR): the tests that try every mode take their rows from it.
namespace CameraFaults {

// What the program makes of the camera's reply in a mode.
enum Outcome
{
    Whole,   // the file arrives whole
    Refused, // a complete reply that is not the file (an error status)
    Broken,  // the reply is broken or never ends
};

struct Fault
{
    QByteArray name;
    Outcome outcome;
};

// The modes in the order of the file; empty, with a warning that says why,
// when the file cannot be read or a line is not "name outcome text".
QList<Fault> all();

} // namespace CameraFaults
