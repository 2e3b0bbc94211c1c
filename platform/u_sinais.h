#pragma once
// Ends the event loop on SIGTERM, SIGINT or SIGHUP, so a shutdown or a
// service manager closes the program as the clerk would: the window saves
// its geometry and the database connection is closed. The embedded database
// engine installs handlers of its own for these signals that keep the
// process alive; call this after the engine is loaded (the first attach).
void encerra_por_sinal();
