-- 四化飞星：生年四化落在哪些宫，十二宫宫干的四化飞入哪一宫，以及各宫的自化。

local 宫名 = {"命宫", "兄弟", "夫妻", "子女", "财帛", "疾厄", "迁移", "仆役", "官禄", "田宅", "福德", "父母"}
local 四化名 = {"禄", "权", "科", "忌"}

输出("【生年四化】")
for _, 宫 in ipairs(宫名) do
  local 有 = {}
  for _, 化 in ipairs(四化名) do
    if 十二宫四化(宫, 化) then 有[#有 + 1] = "化" .. 化 end
  end
  if #有 > 0 then 输出("  " .. 宫 .. "：" .. table.concat(有, "、")) end
end
换行(1)

输出("【宫干飞化】")
for _, 宫 in ipairs(宫名) do
  local 干支 = 十二宫干支(宫)
  -- 文字是 GBK 字节，一个汉字两个字节：前两个字节是宫干。
  local 星 = 十干四化(string.sub(干支, 1, 2))
  连接输出(宫 .. "(" .. 干支 .. ")：")
  for i = 1, 4 do
    local 落 = 星落宫(星[i])
    if type(落) ~= "string" then 落 = "？" end
    连接输出(星[i] .. "化" .. 四化名[i] .. "入" .. 落 .. "  ")
  end
  local 自 = {}
  for _, 化 in ipairs(四化名) do
    if 十二宫自化(宫, 化) then 自[#自 + 1] = 化 end
  end
  if #自 > 0 then 连接输出("（自化" .. table.concat(自, "、") .. "）") end
  换行(1)
end
