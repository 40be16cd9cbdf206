# Copies one C++ block of a Markdown document into a file that a test
# includes, so the document's example is compiled as it is written. The
# block is the ```cpp block whose first line is FIRST_LINE; a #line
# directive makes the compiler's messages point into the document.
#
#   cmake -DDOC=<file.md> -DFIRST_LINE=<text> -DOUT=<file> -P doc_example.cmake
file(READ ${DOC} doc)
set(fence "```cpp\n${FIRST_LINE}\n")
string(FIND "${doc}" "${fence}" start)
if(start EQUAL -1)
  message(FATAL_ERROR "${DOC} has no C++ block starting with \"${FIRST_LINE}\"")
endif()
string(LENGTH "```cpp\n" fence_length)
math(EXPR start "${start} + ${fence_length}")
string(SUBSTRING "${doc}" ${start} -1 rest)
string(FIND "${rest}" "\n```" length)
if(length EQUAL -1)
  message(FATAL_ERROR "${DOC}: the block starting with \"${FIRST_LINE}\" is not closed")
endif()
string(SUBSTRING "${rest}" 0 ${length} block)
string(SUBSTRING "${doc}" 0 ${start} before)
string(REGEX MATCHALL "\n" lines "${before}")
list(LENGTH lines line)
math(EXPR line "${line} + 1")
file(WRITE ${OUT} "#line ${line} \"${DOC}\"\n${block}\n")
