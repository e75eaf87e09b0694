\ Shutdown script: run by bye; its end ends the program.
