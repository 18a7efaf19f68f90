#pragma once
// The clock, replaceable by tests.
#include <QDateTime>
#include <functional>

namespace plataforma {
QDateTime Ahora();
void FijaReloj(std::function<QDateTime()> reloj);  // empty = real clock
}  // namespace plataforma
