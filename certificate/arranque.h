#pragma once
// The program's start: the assistant window, loaded before it is shown.
class QApplication;

namespace certificado {
int Arranca(QApplication& app);
}
