@ECHO OFF
REM Shows the record book.
TYPE LOADS.DAT
