\ Start-up script: runs once after start-up.
