<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>MainWindow</name>
    <message>
        <source>language:</source>
        <translation>language:</translation>
    </message>
    <message>
        <source>HardwareType:</source>
        <translation>HardwareType:</translation>
    </message>
    <message>
        <source>HardwareVersion:</source>
        <translation>HardwareVersion:</translation>
    </message>
    <message>
        <source>SoftwareVersion:</source>
        <translation>SoftwareVersion:</translation>
    </message>
    <message>
        <source>ProtocolVersion:</source>
        <translation>ProtocolVersion:</translation>
    </message>
    <message>
        <source>BootloaderVersion:</source>
        <translation>BootloaderVersion:</translation>
    </message>
    <message>
        <source>Link Device</source>
        <translation>Link Device</translation>
    </message>
    <message>
        <source>Browse Files in Card</source>
        <translation>Browse Files in Card</translation>
    </message>
    <message>
        <source>Download File</source>
        <translation>Download File</translation>
    </message>
    <message>
        <source>Delete File</source>
        <translation>Delete File</translation>
    </message>
    <message>
        <source>Delete All Files</source>
        <translation>Delete All Files</translation>
    </message>
    <message>
        <source>Format Card</source>
        <translation>Format Card</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Select All</translation>
    </message>
    <message>
        <source>File Operate</source>
        <translation>File Operate</translation>
    </message>
    <message>
        <source>Version Information</source>
        <translation>Version Information</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Duration</translation>
    </message>
    <message>
        <source>Link Success!</source>
        <translation>Link Success!</translation>
    </message>
    <message>
        <source>Link Fail!</source>
        <translation>Link Fail!</translation>
    </message>
    <message>
        <source>Download Progress:</source>
        <translation>Download Progress:</translation>
    </message>
    <message>
        <source>Listed %1 of the %2 recordings the camera counts.</source>
        <translation>Listed %1 of the %2 recordings the camera counts.</translation>
    </message>
    <message>
        <source>The card holds no recordings.</source>
        <translation>The card holds no recordings.</translation>
    </message>
    <message>
        <source>1 recording on the card.</source>
        <translation>1 recording on the card.</translation>
    </message>
    <message>
        <source>%1 recordings on the card.</source>
        <translation>%1 recordings on the card.</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>The camera gave no details for 1 recording.</source>
        <translation>The camera gave no details for 1 recording.</translation>
    </message>
    <message>
        <source>The camera gave no details for %1 recordings.</source>
        <translation>The camera gave no details for %1 recordings.</translation>
    </message>
    <message>
        <source>Reading the card…</source>
        <translation>Reading the card…</translation>
    </message>
    <message>
        <source>The card was not read: %1.</source>
        <translation>The card was not read: %1.</translation>
    </message>
    <message>
        <source>verified in the download folder</source>
        <translation>verified in the download folder</translation>
    </message>
    <message>
        <source>verified in %1 folders</source>
        <translation>verified in %1 folders</translation>
    </message>
    <message>
        <source>Its one recording is safe: %1.</source>
        <translation>Its one recording is safe: %1.</translation>
    </message>
    <message>
        <source>Its one recording is not safe yet: %1.</source>
        <translation>Its one recording is not safe yet: %1.</translation>
    </message>
    <message>
        <source>All %1 recordings are safe: %2.</source>
        <translation>All %1 recordings are safe: %2.</translation>
    </message>
    <message>
        <source>1 of its %1 recordings is not safe yet: %2.</source>
        <translation>1 of its %1 recordings is not safe yet: %2.</translation>
    </message>
    <message>
        <source>%1 of its %2 recordings are not safe yet: %3.</source>
        <translation>%1 of its %2 recordings are not safe yet: %3.</translation>
    </message>
    <message>
        <source>It is safe: %1.</source>
        <translation>It is safe: %1.</translation>
    </message>
    <message>
        <source>It is not safe yet.</source>
        <translation>It is not safe yet.</translation>
    </message>
    <message>
        <source>All of them are safe: %1.</source>
        <translation>All of them are safe: %1.</translation>
    </message>
    <message>
        <source>1 of them is not safe yet: %1.</source>
        <translation>1 of them is not safe yet: %1.</translation>
    </message>
    <message>
        <source>%1 of them are not safe yet: %2.</source>
        <translation>%1 of them are not safe yet: %2.</translation>
    </message>
    <message>
        <source>the camera answered with HTTP status %1</source>
        <translation>the camera answered with HTTP status %1</translation>
    </message>
    <message>
        <source>the camera sent an empty answer</source>
        <translation>the camera sent an empty answer</translation>
    </message>
    <message>
        <source>not sent, the camera had stopped answering</source>
        <translation>not sent, the camera had stopped answering</translation>
    </message>
    <message>
        <source>a name the program does not send</source>
        <translation>a name the program does not send</translation>
    </message>
    <message>
        <source>the camera did not answer</source>
        <translation>the camera did not answer</translation>
    </message>
    <message>
        <source>Not linked to the vehicle: click Link Device first.</source>
        <translation>Not linked to the vehicle: click Link Device first.</translation>
    </message>
    <message>
        <source>No recording selected: select the rows to delete first.</source>
        <translation>No recording selected: select the rows to delete first.</translation>
    </message>
    <message>
        <source>Delete the selected recording?</source>
        <translation>Delete the selected recording?</translation>
    </message>
    <message>
        <source>Delete the %1 selected recordings?</source>
        <translation>Delete the %1 selected recordings?</translation>
    </message>
    <message>
        <source>Deleting recording %1 of %2…</source>
        <translation>Deleting recording %1 of %2…</translation>
    </message>
    <message>
        <source>Deleted 1 recording.</source>
        <translation>Deleted 1 recording.</translation>
    </message>
    <message>
        <source>Deleted %1 recordings.</source>
        <translation>Deleted %1 recordings.</translation>
    </message>
    <message>
        <source>%1 was not deleted: %2.</source>
        <translation>%1 was not deleted: %2.</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>, </source>
        <translation>, </translation>
    </message>
    <message>
        <source>%1 and %2 more</source>
        <translation>%1 and %2 more</translation>
    </message>
    <message>
        <source>Deleted %1 of %2 recordings. Not deleted: %3.</source>
        <translation>Deleted %1 of %2 recordings. Not deleted: %3.</translation>
    </message>
    <message>
        <source>Delete all files on the card?</source>
        <translation>Delete all files on the card?</translation>
    </message>
    <message>
        <source>Deleting all files on the card…</source>
        <translation>Deleting all files on the card…</translation>
    </message>
    <message>
        <source>Format the card?</source>
        <translation>Format the card?</translation>
    </message>
    <message>
        <source>Formatting the card…</source>
        <translation>Formatting the card…</translation>
    </message>
    <message>
        <source>The card has been formatted.</source>
        <translation>The card has been formatted.</translation>
    </message>
    <message>
        <source>All files on the card have been deleted.</source>
        <translation>All files on the card have been deleted.</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>Message</translation>
    </message>
    <message>
        <source>The card was not formatted: %1.</source>
        <translation>The card was not formatted: %1.</translation>
    </message>
    <message>
        <source>The files on the card were not deleted: %1.</source>
        <translation>The files on the card were not deleted: %1.</translation>
    </message>
    <message>
        <source>No recording selected: select the rows to download first.</source>
        <translation>No recording selected: select the rows to download first.</translation>
    </message>
    <message>
        <source>The ground host %1 refused the connection.</source>
        <translation>The ground host %1 refused the connection.</translation>
    </message>
    <message>
        <source>The control host %1 refused the connection.</source>
        <translation>The control host %1 refused the connection.</translation>
    </message>
    <message>
        <source>The ground host %1 did not answer within %2 s.</source>
        <translation>The ground host %1 did not answer within %2 s.</translation>
    </message>
    <message>
        <source>The control host %1 did not answer within %2 s.</source>
        <translation>The control host %1 did not answer within %2 s.</translation>
    </message>
    <message>
        <source>The ground host %1 cannot be reached.</source>
        <translation>The ground host %1 cannot be reached.</translation>
    </message>
    <message>
        <source>The control host %1 cannot be reached.</source>
        <translation>The control host %1 cannot be reached.</translation>
    </message>
    <message>
        <source>Linked to the vehicle.</source>
        <translation>Linked to the vehicle.</translation>
    </message>
    <message>
        <source>The link to the control host %1 was lost; reconnecting…</source>
        <translation>The link to the control host %1 was lost; reconnecting…</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Cancelling: %1</source>
        <translation>Cancelling: %1</translation>
    </message>
    <message>
        <source>file %1 of %2</source>
        <translation>file %1 of %2</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 of %2</translation>
    </message>
    <message>
        <source>%1/s</source>
        <translation>%1/s</translation>
    </message>
    <message>
        <source>%1 left</source>
        <translation>%1 left</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>%1 min %2 s</source>
        <translation>%1 min %2 s</translation>
    </message>
    <message>
        <source>%1 h %2 min</source>
        <translation>%1 h %2 min</translation>
    </message>
    <message>
        <source>Downloaded %1 of %2</source>
        <translation>Downloaded %1 of %2</translation>
    </message>
    <message>
        <source>already safe in %1</source>
        <translation>already safe in %1</translation>
    </message>
    <message>
        <source>%1 already safe in %2</source>
        <translation>%1 already safe in %2</translation>
    </message>
    <message>
        <source>The manifest in %1 cannot be read (%2): nothing there counts as safe.</source>
        <translation>The manifest in %1 cannot be read (%2): nothing there counts as safe.</translation>
    </message>
    <message>
        <source>%1 already downloaded</source>
        <translation>%1 already downloaded</translation>
    </message>
    <message>
        <source>%1 stored under a new name: %2</source>
        <translation>%1 stored under a new name: %2</translation>
    </message>
    <message>
        <source>%1 failed: %2</source>
        <translation>%1 failed: %2</translation>
    </message>
    <message>
        <source>cancelled: %1 not downloaded</source>
        <translation>cancelled: %1 not downloaded</translation>
    </message>
    <message>
        <source>and %1 more</source>
        <translation>and %1 more</translation>
    </message>
    <message>
        <source>Download failed: %1</source>
        <translation>Download failed: %1</translation>
    </message>
    <message>
        <source>the camera answered %1</source>
        <translation>the camera answered %1</translation>
    </message>
    <message>
        <source>the camera stopped sending</source>
        <translation>the camera stopped sending</translation>
    </message>
    <message>
        <source>the connection was lost</source>
        <translation>the connection was lost</translation>
    </message>
    <message>
        <source>the camera could not be reached</source>
        <translation>the camera could not be reached</translation>
    </message>
    <message>
        <source>the camera's reply could not be read</source>
        <translation>the camera's reply could not be read</translation>
    </message>
    <message>
        <source>the disk is full</source>
        <translation>the disk is full</translation>
    </message>
    <message>
        <source>the folder cannot be written</source>
        <translation>the folder cannot be written</translation>
    </message>
    <message>
        <source>the name is not allowed</source>
        <translation>the name is not allowed</translation>
    </message>
    <message>
        <source>the file could not be written (error %1)</source>
        <translation>the file could not be written (error %1)</translation>
    </message>
    <message>
        <source>no free name is left in the folder</source>
        <translation>no free name is left in the folder</translation>
    </message>
    <message>
        <source>the camera's sizes for this recording disagree: %1 and %2</source>
        <translation>the camera's sizes for this recording disagree: %1 and %2</translation>
    </message>
    <message>
        <source>the camera sent more than the recording's size</source>
        <translation>the camera sent more than the recording's size</translation>
    </message>
    <message>
        <source>the camera's reply has no size and would fill the disk</source>
        <translation>the camera's reply has no size and would fill the disk</translation>
    </message>
    <message>
        <source>a file named .partial in the download folder stands where the part files go</source>
        <translation>a file named .partial in the download folder stands where the part files go</translation>
    </message>
    <message>
        <source>a link named .partial in the download folder stands where the part files go</source>
        <translation>a link named .partial in the download folder stands where the part files go</translation>
    </message>
    <message>
        <source>1 recording is not listed: its name is not valid UTF-8 text.</source>
        <translation>1 recording is not listed: its name is not valid UTF-8 text.</translation>
    </message>
    <message>
        <source>%1 recordings are not listed: their names are not valid UTF-8 text.</source>
        <translation>%1 recordings are not listed: their names are not valid UTF-8 text.</translation>
    </message>
    <message>
        <source>another copy of the program is downloading into this folder</source>
        <translation>another copy of the program is downloading into this folder</translation>
    </message>
    <message>
        <source>downloaded</source>
        <translation>downloaded</translation>
    </message>
    <message>
        <source>stored as %1</source>
        <translation>stored as %1</translation>
    </message>
    <message>
        <source>already downloaded</source>
        <translation>already downloaded</translation>
    </message>
    <message>
        <source>failed: %1</source>
        <translation>failed: %1</translation>
    </message>
    <message>
        <source>cancelled</source>
        <translation>cancelled</translation>
    </message>
    <message>
        <source>not started</source>
        <translation>not started</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>Downloaded</source>
        <translation>Downloaded</translation>
    </message>
    <message>
        <source>yes</source>
        <translation>yes</translation>
    </message>
    <message>
        <source>no</source>
        <translation>no</translation>
    </message>
    <message>
        <source>Nothing was sent to the camera: add --yes to go ahead.</source>
        <translation>Nothing was sent to the camera: add --yes to go ahead.</translation>
    </message>
    <message>
        <source>unknown command: %1</source>
        <translation>unknown command: %1</translation>
    </message>
    <message>
        <source>unknown option: %1</source>
        <translation>unknown option: %1</translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation>%1 needs a value</translation>
    </message>
    <message>
        <source>not on the card: %1</source>
        <translation>not on the card: %1</translation>
    </message>
    <message>
        <source>unexpected argument: %1</source>
        <translation>unexpected argument: %1</translation>
    </message>
    <message>
        <source>nothing to download: give --all or the names of recordings</source>
        <translation>nothing to download: give --all or the names of recordings</translation>
    </message>
    <message>
        <source>--all and names cannot be given together</source>
        <translation>--all and names cannot be given together</translation>
    </message>
    <message>
        <source>delete needs the names of recordings</source>
        <translation>delete needs the names of recordings</translation>
    </message>
    <message>
        <source>not an absolute folder: %1</source>
        <translation>not an absolute folder: %1</translation>
    </message>
    <message>
        <source>Usage:</source>
        <translation>Usage:</translation>
    </message>
    <message>
        <source>Commands:</source>
        <translation>Commands:</translation>
    </message>
    <message>
        <source>the card's recordings, and whether each is downloaded</source>
        <translation>the card's recordings, and whether each is downloaded</translation>
    </message>
    <message>
        <source>fetch recordings into the download folder</source>
        <translation>fetch recordings into the download folder</translation>
    </message>
    <message>
        <source>delete these recordings from the card</source>
        <translation>delete these recordings from the card</translation>
    </message>
    <message>
        <source>delete every recording on the card</source>
        <translation>delete every recording on the card</translation>
    </message>
    <message>
        <source>format the card</source>
        <translation>format the card</translation>
    </message>
    <message>
        <source>Options:</source>
        <translation>Options:</translation>
    </message>
    <message>
        <source>read the settings from FILE</source>
        <translation>read the settings from FILE</translation>
    </message>
    <message>
        <source>show this text</source>
        <translation>show this text</translation>
    </message>
    <message>
        <source>show the version</source>
        <translation>show the version</translation>
    </message>
    <message>
        <source>Exit status: 0 all stored, 1 some file not stored, 2 usage error, 3 camera silent, 4 not safe.</source>
        <translation>Exit status: 0 all stored, 1 some file not stored, 2 usage error, 3 camera silent, 4 not safe.</translation>
    </message>
    <message>
        <source>The download needs %1, %2 free in %3: nothing was fetched.</source>
        <translation>The download needs %1, %2 free in %3: nothing was fetched.</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>the disk is full; a part of %1 is kept to resume</source>
        <translation>the disk is full; a part of %1 is kept to resume</translation>
    </message>
    <message>
        <source>%1 of its %2 recordings are not safe yet.</source>
        <translation>%1 of its %2 recordings are not safe yet.</translation>
    </message>
    <message>
        <source>Delete all files anyway?</source>
        <translation>Delete all files anyway?</translation>
    </message>
    <message>
        <source>Format anyway?</source>
        <translation>Format anyway?</translation>
    </message>
    <message>
        <source>Nothing was sent to the camera: a recording is not safe yet; add --force to go ahead anyway.</source>
        <translation>Nothing was sent to the camera: a recording is not safe yet; add --force to go ahead anyway.</translation>
    </message>
    <message>
        <source>with --yes: also while a recording is not safe yet</source>
        <translation>with --yes: also while a recording is not safe yet</translation>
    </message>
    <message>
        <source>the copy on the disk differs from what the camera sent (disk fault?)</source>
        <translation>the copy on the disk differs from what the camera sent (disk fault?)</translation>
    </message>
    <message>
        <source>the backup folder cannot be written</source>
        <translation>the backup folder cannot be written</translation>
    </message>
    <message>
        <source>The backup folder %1 is on the download folder's disk: 2 copies on one disk count as one.</source>
        <translation>The backup folder %1 is on the download folder's disk: 2 copies on one disk count as one.</translation>
    </message>
    <message>
        <source>The download folder setting %1 is not a full path: using %2.</source>
        <translation>The download folder setting %1 is not a full path: using %2.</translation>
    </message>
    <message>
        <source>A download is running. Stop it and quit? What is downloaded stays, and the rest resumes next time.</source>
        <translation>A download is running. Stop it and quit? What is downloaded stays, and the rest resumes next time.</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>ok</translation>
    </message>
    <message>
        <source>differs: %1 bytes where the manifest records %2</source>
        <translation>differs: %1 bytes where the manifest records %2</translation>
    </message>
    <message>
        <source>differs: XXH64 %1 where the manifest records %2</source>
        <translation>differs: XXH64 %1 where the manifest records %2</translation>
    </message>
    <message>
        <source>missing</source>
        <translation>missing</translation>
    </message>
    <message>
        <source>cannot be read (error %1)</source>
        <translation>cannot be read (error %1)</translation>
    </message>
    <message>
        <source>not checked: the manifest records no XXH64</source>
        <translation>not checked: the manifest records no XXH64</translation>
    </message>
    <message>
        <source>differs: %1 %2 where the manifest records %3</source>
        <translation>differs: %1 %2 where the manifest records %3</translation>
    </message>
    <message>
        <source>not checked: the manifest records no hash of it to check against</source>
        <translation>not checked: the manifest records no hash of it to check against</translation>
    </message>
    <message>
        <source>%1 not recorded</source>
        <translation>%1 not recorded</translation>
    </message>
    <message>
        <source>not recorded: %1</source>
        <translation>not recorded: %1</translation>
    </message>
    <message>
        <source>not recorded: %1 (likely %2 renamed: same size and hash)</source>
        <translation>not recorded: %1 (likely %2 renamed: same size and hash)</translation>
    </message>
    <message>
        <source>Safe to format: %1 of %2</source>
        <translation>Safe to format: %1 of %2</translation>
    </message>
    <message>
        <source>%1 of %2 not safe</source>
        <translation>%1 of %2 not safe</translation>
    </message>
    <message>
        <source>Checking the copies…</source>
        <translation>Checking the copies…</translation>
    </message>
    <message>
        <source>%1 of %2 recorded files match</source>
        <translation>%1 of %2 recorded files match</translation>
    </message>
    <message>
        <source>%1 different</source>
        <translation>%1 different</translation>
    </message>
    <message>
        <source>%1 missing</source>
        <translation>%1 missing</translation>
    </message>
    <message>
        <source>%1 unreadable</source>
        <translation>%1 unreadable</translation>
    </message>
    <message>
        <source>%1 not checked</source>
        <translation>%1 not checked</translation>
    </message>
    <message>
        <source>There is no manifest in %1: nothing to verify.</source>
        <translation>There is no manifest in %1: nothing to verify.</translation>
    </message>
    <message>
        <source>The manifest in %1 cannot be read: %2</source>
        <translation>The manifest in %1 cannot be read: %2</translation>
    </message>
    <message>
        <source>%1 already there (checked)</source>
        <translation>%1 already there (checked)</translation>
    </message>
    <message>
        <source>already there (checked)</source>
        <translation>already there (checked)</translation>
    </message>
    <message>
        <source>the kept part no longer matched the camera's recording; all fetched anew</source>
        <translation>the kept part no longer matched the camera's recording; all fetched anew</translation>
    </message>
    <message>
        <source>The manifest in %1 cannot be read (%2): the batch goes on without one there.</source>
        <translation>The manifest in %1 cannot be read (%2): the batch goes on without one there.</translation>
    </message>
    <message>
        <source>The backup folder is not there: %1 (is the drive plugged in?)</source>
        <translation>The backup folder is not there: %1 (is the drive plugged in?)</translation>
    </message>
    <message>
        <source>There is one copy: the backup folder is the download folder (%1).</source>
        <translation>There is one copy: the backup folder is the download folder (%1).</translation>
    </message>
    <message>
        <source>verified in the download folder and its backup (2 copies on one disk count as one)</source>
        <translation>verified in the download folder and its backup (2 copies on one disk count as one)</translation>
    </message>
    <message>
        <source>%1 is not a valid manifest file (line %2)</source>
        <translation>%1 is not a valid manifest file (line %2)</translation>
    </message>
    <message>
        <source>%1 is missing</source>
        <translation>%1 is missing</translation>
    </message>
    <message>
        <source>%1 does not match its C4 ID in the chain</source>
        <translation>%1 does not match its C4 ID in the chain</translation>
    </message>
    <message>
        <source>%1 names a path outside the folder: %2</source>
        <translation>%1 names a path outside the folder: %2</translation>
    </message>
    <message>
        <source>%1 is a link</source>
        <translation>%1 is a link</translation>
    </message>
    <message>
        <source>%1 is not a regular file</source>
        <translation>%1 is not a regular file</translation>
    </message>
    <message>
        <source>%1 is not a folder</source>
        <translation>%1 is not a folder</translation>
    </message>
    <message>
        <source>%1 is too large (over %2 MiB)</source>
        <translation>%1 is too large (over %2 MiB)</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>not a regular file</translation>
    </message>
    <message>
        <source>a link</source>
        <translation>a link</translation>
    </message>
    <message>
        <source>check the folder's files against its manifest</source>
        <translation>check the folder's files against its manifest</translation>
    </message>
    <message>
        <source>Exit status of verify: 0 every file matches, 1 some file does not, 5 no readable manifest.</source>
        <translation>Exit status of verify: 0 every file matches, 1 some file does not, 5 no readable manifest.</translation>
    </message>
    <message>
        <source>Waiting for the camera… (no data for %1)</source>
        <translation>Waiting for the camera… (no data for %1)</translation>
    </message>
    <message>
        <source>Preparing…</source>
        <translation>Preparing…</translation>
    </message>
    <message>
        <source>the camera did not come back within %1</source>
        <translation>the camera did not come back within %1</translation>
    </message>
    <message>
        <source>Open folder</source>
        <translation>Open folder</translation>
    </message>
    <message>
        <source>Download folder: %1</source>
        <translation>Download folder: %1</translation>
    </message>
    <message>
        <source>Backup folder: %1</source>
        <translation>Backup folder: %1</translation>
    </message>
    <message>
        <source>No download folder: choose one in Settings.</source>
        <translation>No download folder: choose one in Settings.</translation>
    </message>
    <message>
        <source>Folder: %1</source>
        <translation>Folder: %1</translation>
    </message>
    <message>
        <source>Folders: %1, backup %2</source>
        <translation>Folders: %1, backup %2</translation>
    </message>
    <message>
        <source>The folder %1 cannot be opened.</source>
        <translation>The folder %1 cannot be opened.</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>The backup folder setting %1 is not a full path: no backup copy is made.</source>
        <translation>The backup folder setting %1 is not a full path: no backup copy is made.</translation>
    </message>
    <message>
        <source>Camera address:</source>
        <translation>Camera address:</translation>
    </message>
    <message>
        <source>Camera port:</source>
        <translation>Camera port:</translation>
    </message>
    <message>
        <source>Control host address:</source>
        <translation>Control host address:</translation>
    </message>
    <message>
        <source>Control host port:</source>
        <translation>Control host port:</translation>
    </message>
    <message>
        <source>Ground host address:</source>
        <translation>Ground host address:</translation>
    </message>
    <message>
        <source>Ground host port:</source>
        <translation>Ground host port:</translation>
    </message>
    <message>
        <source>Download folder:</source>
        <translation>Download folder:</translation>
    </message>
    <message>
        <source>Backup folder (empty: none):</source>
        <translation>Backup folder (empty: none):</translation>
    </message>
    <message>
        <source>Wait for a silent camera (minutes):</source>
        <translation>Wait for a silent camera (minutes):</translation>
    </message>
    <message>
        <source>%1 must be an IPv4 address: four numbers from 0 to 255.</source>
        <translation>%1 must be an IPv4 address: four numbers from 0 to 255.</translation>
    </message>
    <message>
        <source>%1 must be a port from %2 to %3.</source>
        <translation>%1 must be a port from %2 to %3.</translation>
    </message>
    <message>
        <source>%1 must be a whole number from %2 to %3.</source>
        <translation>%1 must be a whole number from %2 to %3.</translation>
    </message>
    <message>
        <source>%1 must be a full path, starting with / or ~/.</source>
        <translation>%1 must be a full path, starting with / or ~/.</translation>
    </message>
    <message>
        <source>Choose…</source>
        <translation>Choose…</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>The settings could not be written to %1.</source>
        <translation>The settings could not be written to %1.</translation>
    </message>
    <message>
        <source>Settings saved in %1. New addresses are used from the next Link Device click.</source>
        <translation>Settings saved in %1. New addresses are used from the next Link Device click.</translation>
    </message>
    <message>
        <source>Safe: %1</source>
        <translation>Safe: %1</translation>
    </message>
    <message>
        <source>Downloaded, not verified in every folder</source>
        <translation>Downloaded, not verified in every folder</translation>
    </message>
    <message>
        <source>Not downloaded</source>
        <translation>Not downloaded</translation>
    </message>
    <message>
        <source>Its one recording is not safe yet.</source>
        <translation>Its one recording is not safe yet.</translation>
    </message>
    <message>
        <source>1 of its %1 recordings is not safe yet.</source>
        <translation>1 of its %1 recordings is not safe yet.</translation>
    </message>
    <message>
        <source>1 recording cannot be downloaded: its name is longer than %1 bytes.</source>
        <translation>1 recording cannot be downloaded: its name is longer than %1 bytes.</translation>
    </message>
    <message>
        <source>%1 recordings cannot be downloaded: their names are longer than %2 bytes.</source>
        <translation>%1 recordings cannot be downloaded: their names are longer than %2 bytes.</translation>
    </message>
    <message>
        <source>1 recording cannot be downloaded: its name holds a control character.</source>
        <translation>1 recording cannot be downloaded: its name holds a control character.</translation>
    </message>
    <message>
        <source>%1 recordings cannot be downloaded: their names hold control characters.</source>
        <translation>%1 recordings cannot be downloaded: their names hold control characters.</translation>
    </message>
    <message>
        <source>1 recording cannot be downloaded: its name cannot be stored here.</source>
        <translation>1 recording cannot be downloaded: its name cannot be stored here.</translation>
    </message>
    <message>
        <source>%1 recordings cannot be downloaded: their names cannot be stored here.</source>
        <translation>%1 recordings cannot be downloaded: their names cannot be stored here.</translation>
    </message>
    <message>
        <source>1 recording is not listed: a list shows at most %1 recordings.</source>
        <translation>1 recording is not listed: a list shows at most %1 recordings.</translation>
    </message>
    <message>
        <source>%1 recordings are not listed: a list shows at most %2 recordings.</source>
        <translation>%1 recordings are not listed: a list shows at most %2 recordings.</translation>
    </message>
    <message>
        <source>1 recording is not listed: the camera counts 1 recording and lists none.</source>
        <translation>1 recording is not listed: the camera counts 1 recording and lists none.</translation>
    </message>
    <message>
        <source>1 recording is not listed: the camera counts %1 recordings and lists %2.</source>
        <translation>1 recording is not listed: the camera counts %1 recordings and lists %2.</translation>
    </message>
    <message>
        <source>%1 recordings are not listed: the camera counts %2 recordings and lists %3.</source>
        <translation>%1 recordings are not listed: the camera counts %2 recordings and lists %3.</translation>
    </message>
    <message>
        <source>the camera's reply could not be read (%1)</source>
        <translation>the camera's reply could not be read (%1)</translation>
    </message>
    <message>
        <source>no status line</source>
        <translation>no status line</translation>
    </message>
    <message>
        <source>a header line that is too long</source>
        <translation>a header line that is too long</translation>
    </message>
    <message>
        <source>a header that is too long</source>
        <translation>a header that is too long</translation>
    </message>
    <message>
        <source>a zero byte in the header</source>
        <translation>a zero byte in the header</translation>
    </message>
    <message>
        <source>a length that cannot be read</source>
        <translation>a length that cannot be read</translation>
    </message>
    <message>
        <source>lengths that disagree</source>
        <translation>lengths that disagree</translation>
    </message>
    <message>
        <source>a transfer coding that cannot be undone</source>
        <translation>a transfer coding that cannot be undone</translation>
    </message>
    <message>
        <source>a chunk size that cannot be read</source>
        <translation>a chunk size that cannot be read</translation>
    </message>
    <message>
        <source>a chunk without its line end</source>
        <translation>a chunk without its line end</translation>
    </message>
    <message>
        <source>the camera answered "%1", which is not the success reply</source>
        <translation>the camera answered "%1", which is not the success reply</translation>
    </message>
    <message>
        <source>the camera answered "%1", which is not a file count</source>
        <translation>the camera answered "%1", which is not a file count</translation>
    </message>
    <message>
        <source>the camera answered "%1", which is not a file list</source>
        <translation>the camera answered "%1", which is not a file list</translation>
    </message>
    <message>
        <source>%1: permission denied</source>
        <translation>%1: permission denied</translation>
    </message>
    <message>
        <source>%1 is a folder</source>
        <translation>%1 is a folder</translation>
    </message>
    <message>
        <source>%1 is too large</source>
        <translation>%1 is too large</translation>
    </message>
    <message>
        <source>%1 is not a valid manifest file</source>
        <translation>%1 is not a valid manifest file</translation>
    </message>
    <message>
        <source>%1 is on a disk that cannot be written</source>
        <translation>%1 is on a disk that cannot be written</translation>
    </message>
    <message>
        <source>%1: the disk is full</source>
        <translation>%1: the disk is full</translation>
    </message>
    <message>
        <source>%1: the disk failed to read or write</source>
        <translation>%1: the disk failed to read or write</translation>
    </message>
    <message>
        <source>The manifest in %1 could not be written (%2): its copies are stored but not recorded, so not safe.</source>
        <translation>The manifest in %1 could not be written (%2): its copies are stored but not recorded, so not safe.</translation>
    </message>
    <message>
        <source>Delete %1 from the card?</source>
        <translation>Delete %1 from the card?</translation>
    </message>
    <message>
        <source>Delete these %1 recordings from the card?</source>
        <translation>Delete these %1 recordings from the card?</translation>
    </message>
    <message>
        <source>The folder %1 is given twice among the download's folders: nothing was fetched.</source>
        <translation>The folder %1 is given twice among the download's folders: nothing was fetched.</translation>
    </message>
    <message>
        <source>another copy of the program is downloading into %1</source>
        <translation>another copy of the program is downloading into %1</translation>
    </message>
    <message>
        <source>Folder %1:</source>
        <translation>Folder %1:</translation>
    </message>
    <message>
        <source>there is no such file</source>
        <translation>there is no such file</translation>
    </message>
    <message>
        <source>permission denied</source>
        <translation>permission denied</translation>
    </message>
    <message>
        <source>error %1</source>
        <translation>error %1</translation>
    </message>
    <message>
        <source>the settings file %1 cannot be read: %2</source>
        <translation>the settings file %1 cannot be read: %2</translation>
    </message>
    <message>
        <source>%1 must be en or zh.</source>
        <translation>%1 must be en or zh.</translation>
    </message>
    <message>
        <source>%1: %2 It says "%3".</source>
        <translation>%1: %2 It says "%3".</translation>
    </message>
    <message>
        <source>the download folder: DIR instead of the settings' one</source>
        <translation>the download folder: DIR instead of the settings' one</translation>
    </message>
    <message>
        <source>Exit status when stopped by a signal: 130 for SIGINT, 143 for SIGTERM.</source>
        <translation>Exit status when stopped by a signal: 130 for SIGINT, 143 for SIGTERM.</translation>
    </message>
    <message>
        <source>%1 copied to the backup folder</source>
        <translation>%1 copied to the backup folder</translation>
    </message>
    <message>
        <source>%1 more changed on the disk</source>
        <translation>%1 more changed on the disk</translation>
    </message>
    <message>
        <source>the copy under %1 differs from its record (disk fault?); the good copy is now %2</source>
        <translation>the copy under %1 differs from its record (disk fault?); the good copy is now %2</translation>
    </message>
    <message>
        <source>the copy under %1 differs from its record (disk fault?); no good copy was stored</source>
        <translation>the copy under %1 differs from its record (disk fault?); no good copy was stored</translation>
    </message>
    <message>
        <source>the copy under %1 in the backup folder differs from its record (disk fault?); the good copy there is now %2</source>
        <translation>the copy under %1 in the backup folder differs from its record (disk fault?); the good copy there is now %2</translation>
    </message>
    <message>
        <source>the copy under %1 in the backup folder differs from its record (disk fault?); no good copy was stored there</source>
        <translation>the copy under %1 in the backup folder differs from its record (disk fault?); no good copy was stored there</translation>
    </message>
    <message>
        <source>copied to the backup folder; the download folder had it</source>
        <translation>copied to the backup folder; the download folder had it</translation>
    </message>
    <message>
        <source>copied to the backup folder; the download folder had it (checked)</source>
        <translation>copied to the backup folder; the download folder had it (checked)</translation>
    </message>
    <message>
        <source>one JSON document on stdout in place of the lines</source>
        <translation>one JSON document on stdout in place of the lines</translation>
    </message>
    <message>
        <source>The backup folder %1 is the backup folder %2 again: it counts once.</source>
        <translation>The backup folder %1 is the backup folder %2 again: it counts once.</translation>
    </message>
    <message>
        <source>The backup folders %1 and %2 are on one disk: 2 copies on one disk count as one.</source>
        <translation>The backup folders %1 and %2 are on one disk: 2 copies on one disk count as one.</translation>
    </message>
    <message>
        <source>Folders: %1, backups %2</source>
        <translation>Folders: %1, backups %2</translation>
    </message>
    <message>
        <source>The backup folder setting %1 is not a full path: no copy is made there.</source>
        <translation>The backup folder setting %1 is not a full path: no copy is made there.</translation>
    </message>
    <message>
        <source>Another backup folder:</source>
        <translation>Another backup folder:</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>Add backup folder</source>
        <translation>Add backup folder</translation>
    </message>
    <message>
        <source>The command after the offload, %1, ended with status %2.</source>
        <translation>The command after the offload, %1, ended with status %2.</translation>
    </message>
    <message>
        <source>The command after the offload, %1, was ended by signal %2.</source>
        <translation>The command after the offload, %1, was ended by signal %2.</translation>
    </message>
    <message>
        <source>The command after the offload, %1, ran past its limit of %2 s and was ended.</source>
        <translation>The command after the offload, %1, ran past its limit of %2 s and was ended.</translation>
    </message>
    <message>
        <source>The command after the offload, %1, was stopped.</source>
        <translation>The command after the offload, %1, was stopped.</translation>
    </message>
    <message>
        <source>The command after the offload, %1, could not be started: %2</source>
        <translation>The command after the offload, %1, could not be started: %2</translation>
    </message>
    <message>
        <source>Its last lines of output:</source>
        <translation>Its last lines of output:</translation>
    </message>
    <message>
        <source>The command after the offload, %1, is running.</source>
        <translation>The command after the offload, %1, is running.</translation>
    </message>
    <message>
        <source>The command after the offload is not run: not every recording of the card is safe.</source>
        <translation>The command after the offload is not run: not every recording of the card is safe.</translation>
    </message>
    <message>
        <source>Command after a safe offload (empty: none):</source>
        <translation>Command after a safe offload (empty: none):</translation>
    </message>
    <message>
        <source>Time limit of that command (minutes):</source>
        <translation>Time limit of that command (minutes):</translation>
    </message>
    <message>
        <source>%1 must be a program and its arguments: every quote closed, and none of | &amp; ; &lt; &gt; ( ) $ ` outside quotes.</source>
        <translation>%1 must be a program and its arguments: every quote closed, and none of | &amp; ; &lt; &gt; ( ) $ ` outside quotes.</translation>
    </message>
    <message>
        <source>Offloading %1 recordings that are not safe yet</source>
        <translation>Offloading %1 recordings that are not safe yet</translation>
    </message>
    <message>
        <source>Offloading 1 recording that is not safe yet</source>
        <translation>Offloading 1 recording that is not safe yet</translation>
    </message>
    <message>
        <source>Every recording on the card is safe: nothing to offload.</source>
        <translation>Every recording on the card is safe: nothing to offload.</translation>
    </message>
    <message>
        <source>Offload by itself when the vehicle links</source>
        <translation>Offload by itself when the vehicle links</translation>
    </message>
    <message>
        <source>Offload finished</source>
        <translation>Offload finished</translation>
    </message>
    <message>
        <source>Offload cancelled</source>
        <translation>Offload cancelled</translation>
    </message>
    <message>
        <source>Waiting for the camera at %1…</source>
        <translation>Waiting for the camera at %1…</translation>
    </message>
    <message>
        <source>Waiting for the next card: the camera going away and coming back.</source>
        <translation>Waiting for the next card: the camera going away and coming back.</translation>
    </message>
    <message>
        <source>wait for the camera and offload every recording not safe yet, card after card</source>
        <translation>wait for the camera and offload every recording not safe yet, card after card</translation>
    </message>
    <message>
        <source>with watch: end after one card</source>
        <translation>with watch: end after one card</translation>
    </message>
    <message>
        <source>the job code of the dive folder's name ({job})</source>
        <translation>the job code of the dive folder's name ({job})</translation>
    </message>
    <message>
        <source>the setting download/folder_template uses {job}: give the job code with --job CODE</source>
        <translation>the setting download/folder_template uses {job}: give the job code with --job CODE</translation>
    </message>
    <message>
        <source>Dive folder: %1</source>
        <translation>Dive folder: %1</translation>
    </message>
    <message>
        <source>Job code</source>
        <translation>Job code</translation>
    </message>
    <message>
        <source>The job code of this dive's folder:</source>
        <translation>The job code of this dive's folder:</translation>
    </message>
    <message>
        <source>Remember this choice</source>
        <translation>Remember this choice</translation>
    </message>
    <message>
        <source>Dive folder template (empty: none):</source>
        <translation>Dive folder template (empty: none):</translation>
    </message>
    <message>
        <source>Job code used without asking (empty: ask):</source>
        <translation>Job code used without asking (empty: ask):</translation>
    </message>
    <message>
        <source>%1 may use only {date}, {time}, {job}, {dive} and {vehicle}: %2 is none of them.</source>
        <translation>%1 may use only {date}, {time}, {job}, {dive} and {vehicle}: %2 is none of them.</translation>
    </message>
    <message>
        <source>%1 must name a folder inside the download folder: no / at the start, no part that is empty, starts with a dot or is named ascmhl, no control character, at most %2 characters.</source>
        <translation>%1 must name a folder inside the download folder: no / at the start, no part that is empty, starts with a dot or is named ascmhl, no control character, at most %2 characters.</translation>
    </message>
    <message>
        <source>Empty: each download goes into the folders themselves.</source>
        <translation>Empty: each download goes into the folders themselves.</translation>
    </message>
    <message>
        <source>Gives: %1</source>
        <translation>Gives: %1</translation>
    </message>
    <message>
        <source>Offload report</source>
        <translation>Offload report</translation>
    </message>
    <message>
        <source>Safe to format: all %1 recordings %2</source>
        <translation>Safe to format: all %1 recordings %2</translation>
    </message>
    <message>
        <source>All %1 recordings of this offload are safe: %2. It did not include every recording on the card.</source>
        <translation>All %1 recordings of this offload are safe: %2. It did not include every recording on the card.</translation>
    </message>
    <message>
        <source>Not safe to format: %1 of %2 recordings are not safe.</source>
        <translation>Not safe to format: %1 of %2 recordings are not safe.</translation>
    </message>
    <message>
        <source>The manifest of %1 records none of its copies.</source>
        <translation>The manifest of %1 records none of its copies.</translation>
    </message>
    <message>
        <source>Vehicle</source>
        <translation>Vehicle</translation>
    </message>
    <message>
        <source>not linked</source>
        <translation>not linked</translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>Camera</translation>
    </message>
    <message>
        <source>Dive folder</source>
        <translation>Dive folder</translation>
    </message>
    <message>
        <source>Job</source>
        <translation>Job</translation>
    </message>
    <message>
        <source>Pilot</source>
        <translation>Pilot</translation>
    </message>
    <message>
        <source>Folders</source>
        <translation>Folders</translation>
    </message>
    <message>
        <source>Started</source>
        <translation>Started</translation>
    </message>
    <message>
        <source>Ended</source>
        <translation>Ended</translation>
    </message>
    <message>
        <source>Bytes</source>
        <translation>Bytes</translation>
    </message>
    <message>
        <source>%1 (%2 bytes)</source>
        <translation>%1 (%2 bytes)</translation>
    </message>
    <message>
        <source>Average speed</source>
        <translation>Average speed</translation>
    </message>
    <message>
        <source>Recording</source>
        <translation>Recording</translation>
    </message>
    <message>
        <source>Camera date</source>
        <translation>Camera date</translation>
    </message>
    <message>
        <source>Verified in</source>
        <translation>Verified in</translation>
    </message>
    <message>
        <source>Outcome</source>
        <translation>Outcome</translation>
    </message>
    <message>
        <source>none</source>
        <translation>none</translation>
    </message>
    <message>
        <source>not safe</source>
        <translation>not safe</translation>
    </message>
    <message>
        <source>Report: %1</source>
        <translation>Report: %1</translation>
    </message>
    <message>
        <source>Open report</source>
        <translation>Open report</translation>
    </message>
    <message>
        <source>Pilot's name (empty: none):</source>
        <translation>Pilot's name (empty: none):</translation>
    </message>
    <message>
        <source>%1: archived and checked (sent again: the first copy did not match)</source>
        <translation>%1: archived and checked (sent again: the first copy did not match)</translation>
    </message>
    <message>
        <source>%1: archived and checked</source>
        <translation>%1: archived and checked</translation>
    </message>
    <message>
        <source>%1: already archived</source>
        <translation>%1: already archived</translation>
    </message>
    <message>
        <source>%1: already on the remote, checked</source>
        <translation>%1: already on the remote, checked</translation>
    </message>
    <message>
        <source>%1: refused: another file under this name is on the remote; it was left as it is</source>
        <translation>%1: refused: another file under this name is on the remote; it was left as it is</translation>
    </message>
    <message>
        <source>%1: failed: the remote&apos;s copy does not match (sent twice)</source>
        <translation>%1: failed: the remote&apos;s copy does not match (sent twice)</translation>
    </message>
    <message>
        <source>%1: failed: could not be sent: %2</source>
        <translation>%1: failed: could not be sent: %2</translation>
    </message>
    <message>
        <source>%1: not sent: the local copy no longer matches its manifest</source>
        <translation>%1: not sent: the local copy no longer matches its manifest</translation>
    </message>
    <message>
        <source>%1: not sent: the local copy cannot be read: %2</source>
        <translation>%1: not sent: the local copy cannot be read: %2</translation>
    </message>
    <message>
        <source>%1: failed: checked, but the remote&apos;s history could not be written: %2</source>
        <translation>%1: failed: checked, but the remote&apos;s history could not be written: %2</translation>
    </message>
    <message>
        <source>%1: failed: the remote&apos;s copy could not be checked: %2</source>
        <translation>%1: failed: the remote&apos;s copy could not be checked: %2</translation>
    </message>
    <message>
        <source>rclone is not installed: nothing can be archived</source>
        <translation>rclone is not installed: nothing can be archived</translation>
    </message>
    <message>
        <source>The manifest of %1 cannot be read: nothing of it is archived.</source>
        <translation>The manifest of %1 cannot be read: nothing of it is archived.</translation>
    </message>
    <message>
        <source>The remote folder %1 cannot be listed: %2</source>
        <translation>The remote folder %1 cannot be listed: %2</translation>
    </message>
    <message>
        <source>The history of the remote folder %1 cannot be read: %2</source>
        <translation>The history of the remote folder %1 cannot be read: %2</translation>
    </message>
    <message>
        <source>The history of the remote folder %1 could not be written: %2</source>
        <translation>The history of the remote folder %1 could not be written: %2</translation>
    </message>
    <message>
        <source>Archived and checked: %1 of %2</source>
        <translation>Archived and checked: %1 of %2</translation>
    </message>
    <message>
        <source>%1 is not a folder: nothing is archived.</source>
        <translation>%1 is not a folder: nothing is archived.</translation>
    </message>
    <message>
        <source>the setting archive/remote is empty: there is nowhere to archive to</source>
        <translation>the setting archive/remote is empty: there is nowhere to archive to</translation>
    </message>
    <message>
        <source>push the verified dive folders to the archive and check them there</source>
        <translation>push the verified dive folders to the archive and check them there</translation>
    </message>
    <message>
        <source>Cancelling the archive…</source>
        <translation>Cancelling the archive…</translation>
    </message>
    <message>
        <source>Archive: looking at %1…</source>
        <translation>Archive: looking at %1…</translation>
    </message>
    <message>
        <source>Archive: %1 of %2, %3/s, %4 left</source>
        <translation>Archive: %1 of %2, %3/s, %4 left</translation>
    </message>
    <message>
        <source>Archive: %1 of %2</source>
        <translation>Archive: %1 of %2</translation>
    </message>
    <message>
        <source>Archive to %1:</source>
        <translation>Archive to %1:</translation>
    </message>
    <message>
        <source>The archive was cancelled: the next run sends what is not checked there yet.</source>
        <translation>The archive was cancelled: the next run sends what is not checked there yet.</translation>
    </message>
    <message>
        <source>Cancel archive</source>
        <translation>Cancel archive</translation>
    </message>
    <message>
        <source>Archive to, an rclone remote and path (empty: none):</source>
        <translation>Archive to, an rclone remote and path (empty: none):</translation>
    </message>
    <message>
        <source>rclone config file (empty: rclone&apos;s own):</source>
        <translation>rclone config file (empty: rclone&apos;s own):</translation>
    </message>
    <message>
        <source>Archive rate limit, as rclone&apos;s --bwlimit (empty: none):</source>
        <translation>Archive rate limit, as rclone&apos;s --bwlimit (empty: none):</translation>
    </message>
    <message>
        <source>%1, and checked on the archive</source>
        <translation>%1, and checked on the archive</translation>
    </message>
    <message>
        <source>A recording is safe only once its copy on the archive is checked too.</source>
        <translation>A recording is safe only once its copy on the archive is checked too.</translation>
    </message>
    <message>
        <source>A recording is safe only once its copy on the archive is checked too, and the archive could not be read: %1</source>
        <translation>A recording is safe only once its copy on the archive is checked too, and the archive could not be read: %1</translation>
    </message>
</context>
<context>
    <name>QPlatformTheme</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>&amp;Yes</source>
        <translation>&amp;Yes</translation>
    </message>
    <message>
        <source>&amp;No</source>
        <translation>&amp;No</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
</context>
</TS>
