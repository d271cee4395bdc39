// A document file with its word index beside it (.idx and .dta), for the
// tests of the hit estimates: a template document with the fields NAME[
// and ORT[, then one document per text.
#pragma once

#include <string>
#include <vector>

#include "fixtures/index_builder.h"
#include "fixtures/qel_builder.h"
#include "fixtures/qel_description.h"

namespace querydlg2test {

// Writes `directory`/indexed.qel and its index; returns the file's path.
inline std::string WriteIndexedFile(const std::string& directory, const std::vector<std::string>& texts) {
  std::string description = "file windows\ntemplate form\n  text \"NAME[ ORT[\"\n";
  for (const std::string& t : texts) description += "document\n  text \"" + t + "\"\n";
  qel::QelFile file = qel::ParseDescription(description);
  qel::Layout layout;
  qel::BuildQel(file, layout);
  qel::IndexDescription index = qel::IndexOfTexts(texts, "", "", false);
  for (const auto& records : layout.documentRecords) index.positions.push_back(records.front());
  const qel::IndexImage image = qel::BuildIndex(index);
  file.header.indexFlags = 1;
  file.header.indexTableOffset = image.layout.tableOffset;
  file.header.indexStamp = index.stamp;
  const std::string path = directory + "/indexed.qel";
  qel::WriteFile(path, qel::BuildQel(file));
  qel::WriteFile(directory + "/indexed.idx", image.idx);
  qel::WriteFile(directory + "/indexed.dta", image.dta);
  return path;
}

}  // namespace querydlg2test
