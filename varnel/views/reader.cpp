// varnel/views/reader.cpp: the reader's lifetime.
#include "varnel/views/reader.h"

namespace varnel {

void markdown_reset(Reader* reader) {
    markdown::destroy(&reader->document);
    reader->parsed = false;
}

void reader_destroy(Reader* reader) { markdown_reset(reader); }

}  // namespace varnel
