// "About": the program's version, its homepage and the format version of the loaded project.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace tarvolin {

class LinkLabel;

class AboutDialog final : public QDialog {
    Q_OBJECT
public:
    // `formatVersion` is the version number the loaded project file gave (0 when none was read),
    // `symptoms` the number of symptoms in the list.
    AboutDialog(const QString& homepage, int formatVersion, int symptoms,
                QWidget* parent = nullptr);

    // "Project file version: " and "%.1f (%d)" with the version / 10 and the symptom count.
    static QString projectVersionText(int formatVersion, int symptoms);

    QLabel& versionLabel() const { return *version_; }
    QLabel& projectLabel() const { return *project_; }
    LinkLabel& homepageLink() const { return *homepage_; }

private:
    QLabel* version_;
    QLabel* project_;
    LinkLabel* homepage_;
};

}  // namespace tarvolin
