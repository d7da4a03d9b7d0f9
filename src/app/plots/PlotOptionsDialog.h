#pragma once
// The option dialog of a plot window, one class configured for the four
// windows. It edits the window's option record in memory only: the records
// go to the settings file when the program closes.
#include <QColor>
#include <QDialog>
#include <array>
#include <functional>
#include <optional>

#include "plot/PlotOptions.h"

class QCheckBox;
class QDoubleSpinBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QSpinBox;

namespace vek {
class TIniFile;
}

namespace vek::ui {

enum class PlotKind { Specimen, Spline, PartialWarps, PrincipalWarps };

TColor FromQColor(const QColor& c);

class PlotOptionsDialog : public QDialog {
public:
    // record is a TOptionsGrid for every kind but Specimen. It must outlive
    // the dialog (the window closes its dialog when it closes).
    PlotOptionsDialog(PlotKind kind, TOptions* record, TIniFile* settings, QWidget* owner);

    PlotKind kind() const { return kind_; }
    // The controls take the record's values; the colours become working copies.
    void fill();
    // The controls take the paper style (the "Paper style" button); the
    // record changes only on Apply or OK.
    void fillPaperStyle();
    // The controls into the record, then onApplied. Raises the conversion
    // error of a bad arrow size after applying the fields before it.
    void apply();
    // The grid panel in vector or grid layout.
    void setVectorLayout(bool vectors);
    bool vectorLayout() const { return vectors_; }

    // Called after Apply or OK changed the record: the owner reframes and redraws.
    std::function<void()> onApplied;
    // Principal warps: the scroll bar moved to position 0..500.
    std::function<void(int)> onScale;
    void setScalePosition(int position);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    enum Slot { Background, Point, Curve, SlidPoint, Grid, SlotCount };
    bool isGrid() const { return kind_ != PlotKind::Specimen; }
    // The panels, each made whole without a parent; imagePanel and slidPanel
    // give nothing for the kinds that do not have them.
    QGroupBox* marginsPanel();
    QGroupBox* pointsPanel();
    QGroupBox* curvesPanel();
    QGroupBox* backgroundPanel();
    QGroupBox* imagePanel();
    QGroupBox* slidPanel();
    QGroupBox* gridPanel();
    // The panels in their three columns (two without a grid panel).
    QLayout* panelColumns();
    // Principal warps: the scroll bar of the warp's amplitude.
    QGroupBox* scalePanel();
    QLayout* buttonRow();
    void connectPenRules();
    TOptionsGrid* grid() const { return static_cast<TOptionsGrid*>(record_); }
    QPushButton* colourButton(Slot slot, const char* name, const char* hint);
    void chooseColour(Slot slot);
    void showColour(Slot slot);
    void applyOrReport();
    // r is a TOptionsGrid in grid dialogs.
    void fillFrom(const TOptions& r);

    PlotKind kind_;
    TOptions* record_;
    TIniFile* settings_;
    bool vectors_ = false;
    std::array<TColor, SlotCount> colours_{};
    std::array<QPushButton*, SlotCount> colourButtons_{};

    QSpinBox* xMargin_ = nullptr;
    QSpinBox* yMargin_ = nullptr;
    QSpinBox* radius_ = nullptr;
    QCheckBox* labelPoints_ = nullptr;
    QSpinBox* labelSize_ = nullptr;
    QCheckBox* pointFill_ = nullptr;
    QSpinBox* width_ = nullptr;
    QComboBox* curveStyle_ = nullptr;
    QCheckBox* image_ = nullptr;
    QGroupBox* gridBox_ = nullptr;
    QSpinBox* gridWidth_ = nullptr;
    QComboBox* gridStyle_ = nullptr;
    QLabel* nXLabel_ = nullptr;
    QLabel* nYLabel_ = nullptr;
    QSpinBox* nX_ = nullptr;
    QSpinBox* nY_ = nullptr;
    QCheckBox* square_ = nullptr;
    QDoubleSpinBox* extend_ = nullptr;  // GridExtend, in percent of the box
    QCheckBox* source_ = nullptr;       // ShowSource; not in the principal warps' dialog
    QLabel* extendLabel_ = nullptr;
    QLabel* arrowLabel_ = nullptr;
    QLineEdit* arrowEdit_ = nullptr;
    QScrollBar* scaleScroll_ = nullptr;
    QLabel* scaleLabel_ = nullptr;
};

// The dialog's caption and form name by kind.
const char* OptionsCaption(PlotKind kind);
const char* OptionsFormName(PlotKind kind);

}  // namespace vek::ui
