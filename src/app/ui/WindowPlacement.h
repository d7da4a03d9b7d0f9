#pragma once
// Window placement kept in the settings file, section "WinPos", one key per
// window name, and the lookup of open windows by name.
#include <QWidget>

#include <array>
#include <optional>
#include <string>

namespace vek {
class TIniFile;
}

namespace vek::ui {

// The ten stored integers: flags, show state (1 normal, 2 minimised,
// 3 maximised), minimised x y, maximised x y, normal left top right bottom.
using WinPos = std::array<int, 10>;

WinPos WindowPlacement(const QWidget* window);
// The ten integers as "WinPos" stores them, separated by single blanks.
std::string FormatWinPos(const WinPos& pos);
// The ten integers of a stored value; nothing unless it holds exactly ten.
std::optional<WinPos> ParseWinPos(const std::string& text);

// Writes "WinPos"/name := the window's placement. No store: does nothing.
void SaveWinPos(const QWidget* window, TIniFile* store, const std::string& name);
// Sets the window's placement from "WinPos"/name when that holds ten
// integers; otherwise the window keeps its designed position. A rectangle
// that lies on no screen is moved onto the primary screen. Either way the
// window is placed on its first show as PlaceOnFirstShow says.
void RestoreWinPos(QWidget* window, const TIniFile* store, const std::string& name);

// On its first show, a window that nobody placed is centred on its screen
// (a dialog stays centred over its owner), and any window is shrunk and
// moved until all of it shows.
void PlaceOnFirstShow(QWidget* window);

// True when a window of the application, shown or hidden, has this object
// name (compared without regard to case).
bool FormExists(const QString& name);
// That window, or nullptr.
QWidget* FindForm(const QString& name);

}  // namespace vek::ui
