#pragma once
// A lower limit of open descriptors for this process while a scope lasts, as a
// shop's machine set low may give it; the usual limit comes back at the end
// of the scope, also when an assertion left it early.
#include <sys/resource.h>

#include <cerrno>
#include <system_error>

namespace kv::test {

class DescriptorLimit {
 public:
  // 0 leaves the limit as it is.
  explicit DescriptorLimit(rlim_t descriptors) {
    if (getrlimit(RLIMIT_NOFILE, &limit_) != 0)
      throw std::system_error(errno, std::generic_category(), "getrlimit");
    usual_ = limit_.rlim_cur;
    if (descriptors > 0) Set(descriptors);
  }
  ~DescriptorLimit() {
    limit_.rlim_cur = usual_;
    setrlimit(RLIMIT_NOFILE, &limit_);
  }
  DescriptorLimit(const DescriptorLimit&) = delete;
  DescriptorLimit& operator=(const DescriptorLimit&) = delete;

 private:
  void Set(rlim_t descriptors) {
    limit_.rlim_cur = descriptors;
    if (setrlimit(RLIMIT_NOFILE, &limit_) != 0)
      throw std::system_error(errno, std::generic_category(), "setrlimit");
  }

  rlimit limit_{};
  rlim_t usual_ = 0;
};

}  // namespace kv::test
