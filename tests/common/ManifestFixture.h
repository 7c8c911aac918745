#pragma once

#include <QString>
#include <QStringList>

// Hand-made manifests for the tests: a folder's files recorded as a download
// would record them (size, modification time, XXH64 of their bytes), one new
// generation per call.
namespace ManifestFixture {

// Records names (every regular file directly in folder when empty), as
// stored now; false when a file cannot be read or the generation cannot be
// written.
bool record(const QString& folder, const QStringList& names = QStringList());

} // namespace ManifestFixture
