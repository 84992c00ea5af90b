#include "texts.h"

namespace texts {

const std::string_view title = "文件";
const std::string_view layers_question = "请输入你想要堆叠的层数";
const std::string_view count_question = "请输入你想要输出的文件的数量";
const std::string_view location_question = "请输入你想要输出的位置";
const std::string_view working = "生成中...";
const std::string_view done = "生成成功";
const std::string_view failed = "生成失败";

}  // namespace texts
