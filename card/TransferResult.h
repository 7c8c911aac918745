#pragma once

// How one file's transfer ended: Complete, or the reason it did not.
enum class TransferResult
{
    Complete,       // the whole body is stored under the target's name
    Stopped,        // the thread was asked to stop
    NoFolder,       // no desktop folder to put DCIM in
    RequestTooLong, // the request would not fit its buffer
    NoSocket,       // no socket could be made
    BadAddress,     // the camera address is no dotted IPv4 text
    ConnectFailed,  // refused, unreachable, or no answer in time
    SendFailed,     // the request could not be sent
    HeaderBroken,   // the stream ended, broke or overflowed inside the header
    HeaderTimedOut, // the camera went silent inside the header
    BadStatus,      // a status other than 2xx
    BadFraming,     // the body's end cannot be told
    NoPartFile,     // the temporary file could not be created
    BodyCut,        // the stream ended or broke before the body's end
    BodyTimedOut,   // the camera went silent inside the body
    WriteFailed,    // the disk refused a block
    StoreFailed     // the complete file could not be renamed into place
};
