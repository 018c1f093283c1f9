// The gtest name of a table case: its `label` with every character but letters and digits as "_".
#pragma once

#include <cctype>
#include <string>

namespace zelvora::testing {

struct CaseLabel {
  template <class Info>
  std::string operator()(const Info& info) const {
    std::string name = info.param.label;
    for (char& ch : name) {
      if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return name;
  }
};

}  // namespace zelvora::testing
