# The product's version and maker, read from the one place that keeps them: the
# library's version block (resources/Brivo.rc). Everything else that shows a version
# or a maker (plug-in descriptions, packages, archives) takes these variables.
#   BRIVO_VERSION  the product version as a dotted quad ("1.0.0.1")
#   BRIVO_MAKER    the company name of the version block
file(STRINGS ${PROJECT_SOURCE_DIR}/resources/Brivo.rc brivo_product_version REGEX "^PRODUCTVERSION ")
string(REGEX REPLACE "^PRODUCTVERSION +([0-9]+), *([0-9]+), *([0-9]+), *([0-9]+).*" "\\1.\\2.\\3.\\4"
       BRIVO_VERSION "${brivo_product_version}")
file(STRINGS ${PROJECT_SOURCE_DIR}/resources/Brivo.rc brivo_company REGEX "VALUE \"CompanyName\"")
string(REGEX REPLACE ".*\"CompanyName\", *\"([^\"]*)\".*" "\\1" BRIVO_MAKER "${brivo_company}")
if(NOT BRIVO_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+$" OR BRIVO_MAKER STREQUAL "")
  message(FATAL_ERROR "resources/Brivo.rc: no PRODUCTVERSION or CompanyName in the version block")
endif()

# The product's web address (the editor's web-site button shows it too). The LV2
# plug-in is named by it, so it never changes.
set(BRIVO_URI "https://www.halvex-audio.example/corvane")
