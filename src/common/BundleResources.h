#pragma once

#include <QImage>
#include <QString>
#include <QUrl>

// The program's compiled-in resource files, looked up by their historic names: a ".pct" or
// ".tif" name finds the generated PNG, an ".aif" name the generated WAV. Texts and the sound are
// read once per run; a picture is kept once it has been found.
namespace BundleResources {

// The resource path (":/Resources/...") a historic file name stands for; empty when none exists.
QString resourcePath(const QString &fileName);
QByteArray bytes(const QString &fileName);

QString text(const QString &fileName);
QImage picture(const QString &fileName);
QUrl sound(const QString &fileName);
// Drops the kept texts and sound (program end, and tests).
void release();

QString defaultprefs();
QString defaultlayers();
QString defaultcategories();
QString defaultcontacts();
QString defaultcontactgroups();
QString clickatellcountrycodes();

QImage ximprint();
QImage xbutton();
QImage xtornbottom();
QImage xtornleft();
QImage xtornright();
QImage xtorntop();
QImage xembossbottom();
QImage xembossbottomleft();
QImage xembossbottomright();
QImage xembossleft();
QImage xembossright();
QImage xembosstop();
QImage xembosstopleft();
QImage xembosstopright();

QUrl xalarm();

} // namespace BundleResources
