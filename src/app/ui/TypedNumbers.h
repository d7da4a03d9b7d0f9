#pragma once
// Spin boxes whose value starts a computation take a typed number once the
// user has finished typing it: at Enter, when the focus leaves the box, or
// after a short pause; the arrows, the Up and Down keys and the wheel act at
// once. (With every keystroke taken, "15" would start the computation at
// "1", and the "5" would be lost while it runs.)
#include <chrono>

class QSpinBox;
class QTimer;

namespace vek::ui {

// The pause after the last keystroke; longer than the gap between the keys
// of a number typed at any usual speed.
std::chrono::milliseconds TypingPause();
// For tests: a pause of their own (a long one, driven by the timer's signal).
void SetTypingPause(std::chrono::milliseconds pause);

// Makes spin take typed numbers so; its valueChanged then comes once per
// number. The pause's timer is a child of spin named "TypingPause".
void SettleTypedNumbers(QSpinBox* spin);
QTimer* TypingPauseTimer(const QSpinBox* spin);

}  // namespace vek::ui
