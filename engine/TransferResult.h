#pragma once

// How one file's transfer ended: Complete, or the reason it did not.
enum class TransferResult
{
    Complete,        // the whole body is in the part file, ready to be stored
    Stopped,         // the thread was asked to stop
    NoFolder,        // no desktop folder to put DCIM in
    RequestTooLong,  // the request would not fit its buffer
    NoSocket,        // no socket could be made
    BadAddress,      // the camera address is no dotted IPv4 text
    ConnectFailed,   // refused, unreachable, or no answer in time
    SendFailed,      // the request could not be sent
    HeaderBroken,    // the stream ended or broke inside the header
    HeaderMalformed, // a header past its limit, or with a zero byte
    HeaderTimedOut,  // the camera went silent inside the header
    BadStatus,       // a status other than 2xx
    BadFraming,      // the body's end cannot be told
    NoPartFile,      // the temporary file could not be created
    PartsBlocked,    // something that is no folder stands where the parts' folder goes
    BodyCut,         // the stream ended or broke before the body's end
    BodyMalformed,   // the body's framing broke a rule (a chunk size that does not read)
    BodyTimedOut,    // the camera went silent inside the body
    PartChanged,     // a resume's first bytes are not those the part ends with
    WriteFailed,     // the disk refused a block
    SizesDisagree,   // the information's size and the whole reply's length differ
    PastSize,        // the body goes on past the recording's size
    WouldFillDisk,   // a body of no known size came near filling the disk
    StoreFailed,     // the complete file could not be renamed into place
    AlreadyThere,    // a local file holds the recording already: nothing to fetch
    NoFreeName,      // every numbered name beside a namesake is taken
    NameRefused      // a card name that must not become a path
};
