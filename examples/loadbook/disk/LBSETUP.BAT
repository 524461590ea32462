@ECHO OFF
REM Run once by INSTALL with the LOADBOOK directory: makes the notes directory.
MD %1\NOTES
ECHO Notes of your LOADBOOK, one file a subject. > %1\NOTES\FIRST.TXT
