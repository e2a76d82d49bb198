/*
 * Grows one reusable buffer on demand without keeping its old contents; a failed growth resets the
 * capacity, so a later call allocates again.
 */
#include "Sonvix/WVideo/ImgConverterBase.h"

#include <new>

namespace WImageFilter {

uint8_t* CImgConverterBase::CopyBuffer(size_t length) {
  if (length > m_copyCapacity) {
    m_copy.reset(new (std::nothrow) uint8_t[length]);
    m_copyCapacity = m_copy ? length : 0;
  }
  return m_copy.get();
}

}  // namespace WImageFilter
