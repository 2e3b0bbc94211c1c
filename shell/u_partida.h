#pragma once
// The program's run after its single-instance guard and its application
// object: the data module with its start-up test, the main window and the
// message loop.
#include <functional>

class QApplication;

// `ao_carregar_motor` runs once the database engine is loaded: just before
// the message about a missing database, and after the start-up test. Returns
// the process's exit code.
int executa_programa(QApplication& app, const std::function<void()>& ao_carregar_motor = {});
