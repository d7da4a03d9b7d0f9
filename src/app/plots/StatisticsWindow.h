#pragma once
// The statistics window: a linear model of the shape variables (Procrustes
// ANOVA or regression) with its residual randomization, run on the worker
// with this window's progress bar and Cancel; its tables (and the pairwise
// tests and disparities of the groups) beside the grid between two group
// means of the pooled superimposition, exaggerated as asked. The tables go
// to the report too.
#include <memory>
#include <string>
#include <vector>

#include "PlotWindow.h"
#include "analysis/LinearModel.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QSpinBox;

namespace vek::ui {

class StatisticsWindow : public PlotWindow {
public:
    explicit StatisticsWindow(PlotWindows& windows);

    // Runs the model of the model box on the worker; a refusal (a name that
    // is no column, a factor of one level, ...) shows its message and
    // changes nothing.
    void runModel();
    // The groups changed: the model box, the group means and their boxes anew.
    void groupsChanged();
    // The worker's progress, while this window's model runs.
    void progress(int percent);

    Ticoords draw(Canvas& c, int width, int height) override;
    bool hasContent() const override { return means_.size() >= 2; }
    std::string printCaption() const override;

    QLineEdit* modelEdit() const { return model_; }
    QComboBox* ssTypeBox() const { return ssType_; }
    QSpinBox* permutationsSpin() const { return permutations_; }
    QSpinBox* seedSpin() const { return seed_; }
    QCheckBox* pairwiseCheck() const { return pairwise_; }
    QPushButton* runButton() const { return run_; }
    QPlainTextEdit* tables() const { return tables_; }
    QComboBox* firstMean() const { return meanA_; }
    QComboBox* secondMean() const { return meanB_; }
    QComboBox* factorBox() const { return factor_; }
    QProgressBar* progressBar() const { return bar_; }
    QPushButton* cancelButton() const { return cancel_; }
    QLabel* warningLabel() const { return warning_; }
    const LinearModelResult* result() const { return result_.get(); }

private:
    void runningChanged(bool running);

    std::shared_ptr<const LinearModelResult> result_;
    std::vector<std::shared_ptr<const TSpecimen>> means_;
    bool running_ = false;

    QLineEdit* model_ = nullptr;
    QComboBox* ssType_ = nullptr;
    QSpinBox* permutations_ = nullptr;
    QSpinBox* seed_ = nullptr;
    QCheckBox* pairwise_ = nullptr;
    QPushButton* run_ = nullptr;
    QPlainTextEdit* tables_ = nullptr;
    QComboBox* meanA_ = nullptr;
    QComboBox* meanB_ = nullptr;
    QComboBox* factor_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QLabel* warning_ = nullptr;
};

}  // namespace vek::ui
