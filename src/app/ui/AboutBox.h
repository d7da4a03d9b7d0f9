#pragma once
// "About": program name, version, word size, copyright and logo, read from
// the settings section "Prog" that start-up writes.
#include <QDialog>

class QLabel;

namespace vek {
class TIniFile;
}

namespace vek::ui {

class AboutBox : public QDialog {
    Q_OBJECT
public:
    // Restores its placement from "WinPos"/"AboutF" (it never saves one) and
    // reads the "Prog" keys. Closing only hides it.
    explicit AboutBox(TIniFile* settings, QWidget* parent = nullptr);

    void readSettings();
    void setLogo(const QPixmap& logo);

    QString version() const { return version_; }
    QString copyYear() const { return copyYear_; }
    QString bits() const { return bits_; }

    // The notice shown for a copyright year (without the year when empty).
    static QString CopyrightNotice(const QString& year);

private:
    TIniFile* settings_;
    QString version_, copyYear_, bits_;
    QLabel* logo_;
    QLabel* progName_;
    QLabel* versionLab_;
    QLabel* bitsLab_;
    QLabel* copyrightLab_;
};

}  // namespace vek::ui
