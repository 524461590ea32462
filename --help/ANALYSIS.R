drops <- read.table("308WIN.R01")
summary(drops)
