/*
 * Draws one landmark configuration, the reference or a specimen, over its picture when the options
 * ask for one. showSpecimen takes the form from the session into the window's own shared pointer,
 * and draw works from that pointer, so a repaint still has its form after the session moves on. A
 * change of form also raises a frame flag, which the next successful draw hands on and clears.
 */
#include "SpecimenWindow.h"

#include <QDir>
#include <algorithm>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QSpinBox>

#include "plot/qt/PictureLoader.h"
#include "PlotWindows.h"
#include "core/EvekException.h"
#include "plot/SpecimenPlot.h"

namespace vek::ui {

const RgbImage& PictureCache::load(const std::string& imageFn, const std::string& sourceFile) {
    const std::string path = ResolvePicturePath(imageFn, sourceFile);
    // The width test covers the time before the first load. The members are replaced after
    // LoadPicture has succeeded, so a failed load leaves the earlier picture and its path matched.
    // The path is the whole key: a file rewritten under the same path is not read again.
    if (path != path_ || image_.width == 0) {
        std::string error;
        RgbImage image;
        if (!LoadPicture(imageFn, sourceFile, image, error)) throw EvekException(error);
        image_ = std::move(image);
        path_ = path;
    }
    return image_;
}

SpecimenWindow::SpecimenWindow(PlotWindows& windows)
    : PlotWindow(PlotKind::Specimen, windows, "vekpF", "Plot specimens") {
    setPlotHint("Right click for plotting options");
    plotLabel_ = new QLabel("Specimen:");
    plotLabel_->setObjectName("PlotLabel");
    spin_ = new QSpinBox;
    spin_->setObjectName("SpecSpin");
    spin_->setMinimumWidth(60);
    panelRow()->insertWidget(0, plotLabel_);
    panelRow()->insertWidget(1, spin_);

    QMenu* file = fileMenu();
    file->addAction("Save plot...", this, [this] { savePictureCommand(); })->setStatusTip("Save plot as picture");
    addViewReport(file);
    addPrintItem(file, "&Print...");
    addExit(file);
    addStandardEdit();
    addOptionsItem("Plot options...", "Set plot options");
    addDefaultsItem("Defaults", "Restore plot options to defaults");
    addShowLinksItem();
    addHelpMenu();

    connect(spin_, &QSpinBox::valueChanged, this, [this](int v) {
        if (shownForm_ != v) showSpecimen(v);
    });
}

bool SpecimenWindow::showSpecimen(int form) {
    const SessionState& w = state();
    // setRange can clamp the old value and emit valueChanged, which would call showSpecimen again
    // before shownForm_ is up to date.
    const QSignalBlocker block(spin_);
    if (form != 0 && w.DataList && w.nSpec > 0) {
        // With 12 specimens, form 15 shows specimen 12 and form -1 shows specimen 1; 0 means the
        // reference.
        form = std::clamp(form, 1, w.nSpec);
        specimen_ = w.SharedForm(form);
        pictureSource_ = w.DataFn;
        spin_->setRange(1, w.nSpec);
        spin_->setValue(form);
        spin_->setVisible(w.nSpec > 1);
        plotLabel_->setText("Plot specimen:");
    } else {
        form = 0;
        specimen_ = w.RefSpecimen;
        pictureSource_ = w.RefFn;
        spin_->hide();
        plotLabel_->setText("Reference");
    }
    shownForm_ = form;
    markFrameChanged();
    resetPlotBackColor();
    redraw();
    return true;
}

void SpecimenWindow::writeRecord(Json& r) const { r.Set("form", shownForm_); }

void SpecimenWindow::readRecord(const Json& r) { showSpecimen(r.Get("form").AsInt("the specimen shown")); }

Ticoords SpecimenWindow::draw(Canvas& c, int width, int height) {
    SpecimenPlotInput in;
    in.specimen = specimen_.get();
    TOptions& op = options();
    if (op.ShowImage && !specimen_->ImageFn().empty()) {
        in.image = &pictures_.load(specimen_->ImageFn(), pictureSource_);
    }
    in.links = shownLinks();
    in.plotBackColor = plotBackColor();
    in.setFrame = frameChanged_;
    const Ticoords extent = DrawSpecimen(c, in, op, width, height);
    // Cleared after the drawing, so if loading the picture or drawing throws, the next attempt
    // still sets the frame.
    frameChanged_ = false;
    return extent;
}

}  // namespace vek::ui
