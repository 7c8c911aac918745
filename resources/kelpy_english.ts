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
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>, </source>
        <translation>, </translation>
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
</context>
</TS>
