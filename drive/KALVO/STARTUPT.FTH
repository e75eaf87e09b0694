\ Start-up script of the runtime edition.
